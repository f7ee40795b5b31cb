// Per-user string values kept in one file under the user's configuration
// folder, addressed as key path, section and value name. It stands where a
// per-user registry would: what one book stores, the next run of it reads.
//
// The file holds one value per line, every field escaped, so any bytes in a
// section, name or value come back exactly and none of them can change
// where anything is written. Changes are serialised between processes by a
// lock file and land by an atomic rename: a reader never sees a half-written
// file, and two processes writing at once both keep their values.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace onebook::platform {

// $XDG_CONFIG_HOME/onebook/bookmarks, or ~/.config/onebook/bookmarks when
// XDG_CONFIG_HOME is unset, empty or relative.
std::string DefaultUserStorePath();

class UserStore {
 public:
  explicit UserStore(std::string path = DefaultUserStorePath());

  // The value stored, or nothing when there is none or the store cannot be
  // read: absence is not an error.
  std::optional<std::string> Read(std::string_view key, std::string_view section,
                                  std::string_view name) const;

  // Stores the value, creating the store (and its folder, mode 0700) when
  // missing. Throws FileError when the store cannot be written.
  void Write(std::string_view key, std::string_view section, std::string_view name,
             std::string_view value) const;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The text form of one field: '%', control bytes and DEL as %XX, every
// other byte as it is. Exposed for tests.
std::string EscapeStoreField(std::string_view field);
std::optional<std::string> UnescapeStoreField(std::string_view text);

}  // namespace onebook::platform
