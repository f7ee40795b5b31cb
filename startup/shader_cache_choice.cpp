#include "startup/shader_cache_choice.h"

namespace onebook::startup {
namespace {

// The user's own settings for the cache: its switch and its folder, each
// under its current and its older name.
constexpr const char* kUserSettings[] = {"MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE",
                                         "MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR"};

// The cache's folder under the user's cache folder, for each of Mesa's
// formats: one file per shader, one database, one single file.
constexpr const char* kCacheFolders[] = {"mesa_shader_cache", "mesa_shader_cache_db", "mesa_shader_cache_sf"};

}  // namespace

bool SwitchesShaderCacheOff(const EnvironmentLookup& environment, const std::string& user_cache_folder,
                            const FolderCheck& is_folder) {
  for (const char* name : kUserSettings) {
    const char* value = environment(name);
    if (value != nullptr && value[0] != '\0') return false;
  }
  if (user_cache_folder.empty()) return true;
  for (const char* folder : kCacheFolders)
    if (is_folder(user_cache_folder + "/" + folder)) return false;
  return true;
}

}  // namespace onebook::startup
