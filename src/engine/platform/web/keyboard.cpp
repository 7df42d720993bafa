// Text from the page's hidden input (a phone's keyboard) as the text events SDL gives for keys.
#include <SDL.h>
#include <emscripten.h>

#include <cstring>
#include <string_view>

extern "C" EMSCRIPTEN_KEEPALIVE void orvanti_type_text(const char* text) {
    std::string_view rest(text ? text : "");
    while (!rest.empty()) {
        // An event holds a little text: cut between whole UTF-8 characters.
        size_t n = std::min(rest.size(), sizeof(SDL_TextInputEvent::text) - 1);
        while (n < rest.size() && n > 0 && (static_cast<unsigned char>(rest[n]) & 0xC0) == 0x80)
            --n;
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.timestamp = SDL_GetTicks();
        std::memcpy(e.text.text, rest.data(), n);
        e.text.text[n] = '\0';
        SDL_PushEvent(&e);
        rest.remove_prefix(n);
    }
}
