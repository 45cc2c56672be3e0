#pragma once

namespace melodrift::mpris {

// The introspection data of the three MPRIS interfaces a player offers at
// kObjectPath: the root, Player and TrackList.
extern const char* const kInterfacesXml;

}  // namespace melodrift::mpris
