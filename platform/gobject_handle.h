// Ownership of one GObject reference, released exactly once.
//
// Every GObject the viewer keeps is held in one of these; nothing else in
// the code calls g_object_unref.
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

}  // namespace onebook::platform
