// Ownership of one GObject reference, released exactly once; a signal
// handler that is disconnected when its holder goes; a main-loop source
// that is removed when its holder goes.
//
// Every GObject the viewer keeps is held in one of these; nothing else in
// the code calls g_object_unref. Widgets are owned by the widget tree that
// holds them, not by these handles.
#pragma once

#include <glib-object.h>

#include <utility>

namespace onebook::platform {

template <typename T>
class GObjectHandle {
 public:
  GObjectHandle() = default;
  // Takes over a reference the caller owns (a "transfer full" result).
  static GObjectHandle Adopt(T* object) { return GObjectHandle(object); }
  // Adds a reference of its own to an object someone else owns.
  static GObjectHandle Share(T* object) {
    if (object != nullptr) g_object_ref(object);
    return GObjectHandle(object);
  }

  GObjectHandle(GObjectHandle&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectHandle& operator=(GObjectHandle&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  GObjectHandle(const GObjectHandle& other) : object_(other.object_) {
    if (object_ != nullptr) g_object_ref(object_);
  }
  GObjectHandle& operator=(const GObjectHandle& other) {
    if (this != &other) *this = Share(other.object_);
    return *this;
  }
  ~GObjectHandle() { reset(); }

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  void reset() {
    if (object_ != nullptr) g_object_unref(std::exchange(object_, nullptr));
  }

 private:
  explicit GObjectHandle(T* object) : object_(object) {}
  T* object_ = nullptr;
};

// One signal handler, disconnected when the connection goes or is reset.
// The object may go first (a widget destroyed with its window): the
// connection watches it and then has nothing left to disconnect.
class SignalConnection {
 public:
  SignalConnection() = default;
  SignalConnection(gpointer instance, gulong id) : object_(G_OBJECT(instance)), id_(id) { Watch(); }
  SignalConnection(SignalConnection&& other) noexcept { *this = std::move(other); }
  SignalConnection& operator=(SignalConnection&& other) noexcept {
    if (this != &other) {
      reset();
      other.Unwatch();
      object_ = std::exchange(other.object_, nullptr);
      id_ = std::exchange(other.id_, 0);
      Watch();
    }
    return *this;
  }
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;
  ~SignalConnection() { reset(); }

  bool connected() const { return object_ != nullptr && id_ != 0; }
  void reset() {
    if (object_ == nullptr) return;
    Unwatch();
    if (id_ != 0) g_signal_handler_disconnect(object_, id_);
    object_ = nullptr;
    id_ = 0;
  }

 private:
  void Watch() {
    if (object_ != nullptr) g_object_add_weak_pointer(object_, reinterpret_cast<gpointer*>(&object_));
  }
  void Unwatch() {
    if (object_ != nullptr) g_object_remove_weak_pointer(object_, reinterpret_cast<gpointer*>(&object_));
  }

  GObject* object_ = nullptr;
  gulong id_ = 0;
};

// Connects `handler`, a static trampoline, to `signal` of `instance` with
// `data` (its owner's `this`) as user data; before the default handler,
// or after it when `after`.
inline SignalConnection Connect(gpointer instance, const char* signal, GCallback handler, gpointer data,
                                bool after = false) {
  return SignalConnection(instance, g_signal_connect_data(instance, signal, handler, data, nullptr,
                                                          after ? G_CONNECT_AFTER : GConnectFlags(0)));
}

// A main-loop source (a timeout), removed when the holder goes or is
// reset. A source that ends itself (its callback returns G_SOURCE_REMOVE)
// must call released() first, so that it is not removed twice.
class SourceId {
 public:
  SourceId() = default;
  explicit SourceId(guint id) : id_(id) {}
  SourceId(SourceId&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
  SourceId& operator=(SourceId&& other) noexcept {
    if (this != &other) {
      reset();
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  SourceId(const SourceId&) = delete;
  SourceId& operator=(const SourceId&) = delete;
  ~SourceId() { reset(); }

  bool active() const { return id_ != 0; }
  void reset() {
    if (id_ != 0) g_source_remove(std::exchange(id_, 0));
  }
  void released() { id_ = 0; }

 private:
  guint id_ = 0;
};

}  // namespace onebook::platform
