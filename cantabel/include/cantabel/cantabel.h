#pragma once
// The media-session library's whole interface: the host loads libcantabel.so, registers one callback, receives
// JSON arrays of the current media sessions on the library's own threads, unregisters and unloads.

#ifdef __cplusplus
extern "C" {
#endif

// Receives NUL-terminated UTF-8 JSON text that the library owns; it is valid only during the call, so copy it.
// It runs on a thread of the library with the library's callback lock held: it must not call
// RegisterCallback or UnregisterCallback, nor wait for a thread that may be inside them.
typedef void (*MediaCallback)(const char* json);

// The current sessions as a JSON array, or one of the fixed texts "COM initialization failed.",
// "No media session found." and "Error getting media info". Valid until the next call.
const char* GetNowPlaying(void);

// Stores the callback and starts the tracking on a thread of the library; returns at once.
void RegisterCallback(MediaCallback callback);

// Stops the tracking. When it returns no code of the library runs any more, so the library may be unloaded.
void UnregisterCallback(void);

#ifdef __cplusplus
}
#endif
