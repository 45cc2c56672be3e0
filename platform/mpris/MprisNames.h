#pragma once

namespace melodrift::mpris {

// Every MPRIS player owns a bus name under this prefix.
inline constexpr const char* kBusNamePrefix = "org.mpris.MediaPlayer2.";
// The namespace of those names, as a signal match wants it.
inline constexpr const char* kBusNameNamespace = "org.mpris.MediaPlayer2";
inline constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
inline constexpr const char* kRootInterface = "org.mpris.MediaPlayer2";
inline constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
inline constexpr const char* kTrackListInterface = "org.mpris.MediaPlayer2.TrackList";
inline constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";

}  // namespace melodrift::mpris
