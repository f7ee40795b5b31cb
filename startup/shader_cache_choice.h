// Whether a book's run keeps the graphics library's shader cache.
//
// Mesa keeps the shaders it has compiled in a cache under the user's cache
// folder, one cache that every program drawing through OpenGL shares.
// Without it, a software renderer compiles GTK's and WebKit's shaders anew
// at every start, which costs most of a second. A book uses the cache where
// the user has one already, as any other program does; where not, it
// switches the cache off, so that it makes no folder there.
//
// Pure: the front end's entry reads the environment and carries it out.
#pragma once

#include <functional>
#include <string>

namespace onebook::startup {

// The variable's value; null for an unset variable.
using EnvironmentLookup = std::function<const char*(const char* name)>;
using FolderCheck = std::function<bool(const std::string& path)>;

// True when the run is to switch the shader cache off: the user has set
// none of Mesa's cache variables (their switch or their folder stands as
// they set it), and `user_cache_folder` (empty when there is none) holds
// no cache of Mesa's, in any of its formats.
bool SwitchesShaderCacheOff(const EnvironmentLookup& environment, const std::string& user_cache_folder,
                            const FolderCheck& is_folder);

}  // namespace onebook::startup
