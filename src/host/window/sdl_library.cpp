// SDL is loaded when the window or the audio device first needs it, not at process start: the
// offline runs (--render, --script, --info) never touch it, and loading SDL with its fifty
// libraries (X11, Wayland, PulseAudio, ALSA, D-Bus, ...) would double their start-up time and
// their memory. Each SDL function the host calls is defined here and forwards to the library's
// (a new call fails to link until it has its line here).
#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The name with the version is the one run-time packages install; the plain libSDL2.so usually
// comes with the development files.
constexpr const char* kLibraryName = "libSDL2-2.0.so.0";

// The outcome of the one attempt to load: either a handle and no error text, or a null handle and
// the reason.
struct Library {
  // Nothing here closes it, since the function addresses kept in the forwarders below are valid
  // only while the library stays loaded.
  void* handle = nullptr;
  std::string error;
};

// The local static runs the load once, on the first call, even if several threads arrive together.
// A failure is remembered as well: it is not tried again in this process.
const Library& Loaded() {
  static const Library library = [] {
    Library loaded;
    // RTLD_NOW resolves the library's functions at once, so an unresolved one fails here, where it
    // can be reported, and not in the middle of a run. RTLD_LOCAL keeps its names from resolving
    // those of libraries loaded later.
    loaded.handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (loaded.handle == nullptr) {
      // dlerror clears its message once read, so it is called a single time and the text copied
      // straight away.
      const char* why = dlerror();
      loaded.error = std::string(kLibraryName) + " cannot be loaded: " + (why ? why : "?");
    }
    return loaded;
  }();
  return library;
}

bool Available() {
  return Loaded().handle != nullptr;
}

// The library's own function. Only the start-up calls below run without it; anything else
// follows a successful SDL_Init, so a missing function is a broken installation.
template <typename Function>
Function* Find(const char* name) {
  // The lookup goes through the library's handle, because a search of the whole process could find
  // the forwarder of the same name defined here, which would then call itself.
  void* symbol = Available() ? dlsym(Loaded().handle, name) : nullptr;
  if (symbol == nullptr) {
    std::fprintf(stderr, "ondascope: %s is missing (%s)\n", name,
                 Available() ? "not in the library" : Loaded().error.c_str());
    // The forwarders call the result unchecked, and there is no failure value that would suit
    // every signature, so this does not return.
    std::abort();
  }
  // The type comes from SDL.h through decltype at the call. Nothing compares it with the library's
  // function, nor with the name in the string, so both must be kept in step by hand.
  return reinterpret_cast<Function*>(symbol);
}

}  // namespace

extern "C" {

// What runs before SDL answers: without the library these fail as SDL itself would.
int SDL_Init(Uint32 flags) {
  // This test has to stand before the static: its initialiser runs when control first reaches it,
  // and Find would end the process.
  if (!Available()) return -1;
  // The address is looked up on the first call and kept, so later calls cost one indirect call.
  static auto* const real = Find<decltype(SDL_Init)>("SDL_Init");
  return real(flags);
}
int SDL_InitSubSystem(Uint32 flags) {
  // −1 is SDL's own failure value; the caller gets the reason from SDL_GetError, which works
  // without the library too.
  if (!Available()) return -1;
  static auto* const real = Find<decltype(SDL_InitSubSystem)>("SDL_InitSubSystem");
  return real(flags);
}
const char* SDL_GetError(void) {
  // The text belongs to the static in Loaded, so the pointer stays good after the return and the
  // caller must not free it.
  if (!Available()) return Loaded().error.c_str();
  static auto* const real = Find<decltype(SDL_GetError)>("SDL_GetError");
  return real();
}
SDL_bool SDL_SetHint(const char* name, const char* value) {
  // Window::Open sets its hint before anything else and ignores this answer; the failure shows at
  // a later call.
  if (!Available()) return SDL_FALSE;
  static auto* const real = Find<decltype(SDL_SetHint)>("SDL_SetHint");
  return real(name, value);
}
void SDL_Quit(void) {
  // Nothing was started, so clean-up code may call this whether or not SDL_Init succeeded.
  if (!Available()) return;
  static auto* const real = Find<decltype(SDL_Quit)>("SDL_Quit");
  real();
}

// From here on there is no test for the library: without it, Find prints the reason and aborts
// instead of returning a failure.
const char* SDL_GetCurrentVideoDriver(void) {
  static auto* const real = Find<decltype(SDL_GetCurrentVideoDriver)>("SDL_GetCurrentVideoDriver");
  return real();
}
// Even plain helpers such as this one load the library if nothing has yet, so calling them in an
// offline run would bring back the cost of loading it.
char* SDL_getenv(const char* name) {
  static auto* const real = Find<decltype(SDL_getenv)>("SDL_getenv");
  return real(name);
}
int SDL_strcasecmp(const char* str1, const char* str2) {
  static auto* const real = Find<decltype(SDL_strcasecmp)>("SDL_strcasecmp");
  return real(str1, str2);
}

// A null window passes through unchanged; Window::Open turns it into an error text with
// SDL_GetError.
SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
  static auto* const real = Find<decltype(SDL_CreateWindow)>("SDL_CreateWindow");
  return real(title, x, y, w, h, flags);
}
SDL_Window* SDL_GetWindowFromID(Uint32 id) {
  static auto* const real = Find<decltype(SDL_GetWindowFromID)>("SDL_GetWindowFromID");
  return real(id);
}
void SDL_GetWindowSize(SDL_Window* window, int* w, int* h) {
  static auto* const real = Find<decltype(SDL_GetWindowSize)>("SDL_GetWindowSize");
  real(window, w, h);
}
void SDL_SetWindowSize(SDL_Window* window, int w, int h) {
  static auto* const real = Find<decltype(SDL_SetWindowSize)>("SDL_SetWindowSize");
  real(window, w, h);
}
void SDL_GetRGB(Uint32 pixel, const SDL_PixelFormat* format, Uint8* r, Uint8* g, Uint8* b) {
  static auto* const real = Find<decltype(SDL_GetRGB)>("SDL_GetRGB");
  real(pixel, format, r, g, b);
}
void SDL_DestroyWindow(SDL_Window* window) {
  static auto* const real = Find<decltype(SDL_DestroyWindow)>("SDL_DestroyWindow");
  real(window);
}
Uint32 SDL_GetWindowFlags(SDL_Window* window) {
  static auto* const real = Find<decltype(SDL_GetWindowFlags)>("SDL_GetWindowFlags");
  return real(window);
}
Uint32 SDL_GetWindowID(SDL_Window* window) {
  static auto* const real = Find<decltype(SDL_GetWindowID)>("SDL_GetWindowID");
  return real(window);
}
// The surface belongs to the window and is not freed by the caller. A change of the window's size
// makes it invalid, and it must then be fetched again.
SDL_Surface* SDL_GetWindowSurface(SDL_Window* window) {
  static auto* const real = Find<decltype(SDL_GetWindowSurface)>("SDL_GetWindowSurface");
  return real(window);
}
int SDL_SetWindowFullscreen(SDL_Window* window, Uint32 flags) {
  static auto* const real = Find<decltype(SDL_SetWindowFullscreen)>("SDL_SetWindowFullscreen");
  return real(window, flags);
}
void SDL_SetWindowMinimumSize(SDL_Window* window, int min_w, int min_h) {
  static auto* const real = Find<decltype(SDL_SetWindowMinimumSize)>("SDL_SetWindowMinimumSize");
  real(window, min_w, min_h);
}
int SDL_UpdateWindowSurface(SDL_Window* window) {
  static auto* const real = Find<decltype(SDL_UpdateWindowSurface)>("SDL_UpdateWindowSurface");
  return real(window);
}
int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int numrects) {
  static auto* const real =
      Find<decltype(SDL_UpdateWindowSurfaceRects)>("SDL_UpdateWindowSurfaceRects");
  return real(window, rects, numrects);
}
// Anything but 0 is a failure, for which Window::Open falls back to an area of 640 by 480.
int SDL_GetDisplayUsableBounds(int displayIndex, SDL_Rect* rect) {
  static auto* const real =
      Find<decltype(SDL_GetDisplayUsableBounds)>("SDL_GetDisplayUsableBounds");
  return real(displayIndex, rect);
}

// Each successful lock needs its SDL_UnlockSurface; Window::Draw does both, only for surfaces that
// SDL_MUSTLOCK names.
int SDL_LockSurface(SDL_Surface* surface) {
  static auto* const real = Find<decltype(SDL_LockSurface)>("SDL_LockSurface");
  return real(surface);
}
void SDL_UnlockSurface(SDL_Surface* surface) {
  static auto* const real = Find<decltype(SDL_UnlockSurface)>("SDL_UnlockSurface");
  real(surface);
}
int SDL_FillRect(SDL_Surface* dst, const SDL_Rect* rect, Uint32 color) {
  static auto* const real = Find<decltype(SDL_FillRect)>("SDL_FillRect");
  return real(dst, rect, color);
}
Uint32 SDL_MapRGB(const SDL_PixelFormat* format, Uint8 r, Uint8 g, Uint8 b) {
  static auto* const real = Find<decltype(SDL_MapRGB)>("SDL_MapRGB");
  return real(format, r, g, b);
}
int SDL_ConvertPixels(int width, int height, Uint32 src_format, const void* src, int src_pitch,
                      Uint32 dst_format, void* dst, int dst_pitch) {
  static auto* const real = Find<decltype(SDL_ConvertPixels)>("SDL_ConvertPixels");
  return real(width, height, src_format, src, src_pitch, dst_format, dst, dst_pitch);
}

int SDL_PollEvent(SDL_Event* event) {
  static auto* const real = Find<decltype(SDL_PollEvent)>("SDL_PollEvent");
  return real(event);
}
int SDL_WaitEventTimeout(SDL_Event* event, int timeout) {
  static auto* const real = Find<decltype(SDL_WaitEventTimeout)>("SDL_WaitEventTimeout");
  return real(event, timeout);
}
int SDL_PushEvent(SDL_Event* event) {
  static auto* const real = Find<decltype(SDL_PushEvent)>("SDL_PushEvent");
  return real(event);
}
// The copy comes from SDL's allocator, so it goes back through SDL_free and not through free or
// delete.
char* SDL_strdup(const char* str) {
  static auto* const real = Find<decltype(SDL_strdup)>("SDL_strdup");
  return real(str);
}
void SDL_free(void* mem) {
  static auto* const real = Find<decltype(SDL_free)>("SDL_free");
  real(mem);
}
int SDL_ShowCursor(int toggle) {
  static auto* const real = Find<decltype(SDL_ShowCursor)>("SDL_ShowCursor");
  return real(toggle);
}
void SDL_StartTextInput(void) {
  static auto* const real = Find<decltype(SDL_StartTextInput)>("SDL_StartTextInput");
  real();
}
int SDL_SetThreadPriority(SDL_ThreadPriority priority) {
  static auto* const real = Find<decltype(SDL_SetThreadPriority)>("SDL_SetThreadPriority");
  return real(priority);
}
const char* SDL_GetKeyName(SDL_Keycode key) {
  static auto* const real = Find<decltype(SDL_GetKeyName)>("SDL_GetKeyName");
  return real(key);
}

// Here 0 is the failure value, unlike the −1 of the calls that return int.
SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int iscapture,
                                      const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,
                                      int allowed_changes) {
  static auto* const real = Find<decltype(SDL_OpenAudioDevice)>("SDL_OpenAudioDevice");
  return real(device, iscapture, desired, obtained, allowed_changes);
}
// A device opens paused, so it plays nothing until this is called with pause_on 0.
void SDL_PauseAudioDevice(SDL_AudioDeviceID dev, int pause_on) {
  static auto* const real = Find<decltype(SDL_PauseAudioDevice)>("SDL_PauseAudioDevice");
  real(dev, pause_on);
}
void SDL_CloseAudioDevice(SDL_AudioDeviceID dev) {
  static auto* const real = Find<decltype(SDL_CloseAudioDevice)>("SDL_CloseAudioDevice");
  real(dev);
}

}  // extern "C"
