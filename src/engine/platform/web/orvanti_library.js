// Functions of Emscripten's own JavaScript library that SDL2's Emscripten code calls from the
// page (Emscripten's SDL2 port would pull them in; libraries built from Debian's source do not).
mergeInto(LibraryManager.library, {
  orvanti_page_needs__deps: ['$autoResumeAudioContext', '$dynCall'],
  orvanti_page_needs: function () {},
});
