// The name and the plug-in identifier of a plug-in made from a patch: the main container's title,
// which hosts list, and the header's identifier, from which the VST unique id is made. rvembed
// and rvpanel give them to the patch they write.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class CRavelcordDocBase;

namespace patch_naming {

// The demo's identifier: a plug-in of one's own that keeps it is taken for the demo by hosts.
inline constexpr std::string_view kDemoId = "RvDm";

// Four printable ASCII characters.
bool is_plugin_id(std::string_view text);

// Sets the identifier and the main container's title that are given; false when a name is given
// and the patch has no main container.
bool apply(CRavelcordDocBase& document, const std::optional<std::string>& id,
           const std::optional<std::string>& name);

// Says on standard error that a patch of the demo's identifier stands for the demo in a host.
void warn_if_demo_id(const std::string& id, const char* tool);

}  // namespace patch_naming
