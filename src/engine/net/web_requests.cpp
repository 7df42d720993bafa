/*
 * Checks outgoing web requests and encodes query values, without keeping any state. refusal() is
 * the gate: it tests the method, the raw URL, the parts that parseUrl() splits off and last the
 * headers, and the first test that fails supplies the reason. Plain http depends on
 * isLoopbackHost(), which gets the host already lower-cased and without IPv6 brackets.
 */
#include "engine/net/web_requests.h"

#include <algorithm>
#include <cctype>

#include "engine/core/ascii.h"

namespace engine {

namespace {

bool hasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

std::optional<UrlParts> parseUrl(std::string_view url) {
    const size_t colon = url.find("://");
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    UrlParts parts;
    parts.scheme = asciiLower(url.substr(0, colon));
    std::string_view rest = url.substr(colon + 3);
    const size_t slash = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, slash);
    // The target always starts with a slash ("https://h?q" asks for "/?q").
    std::string_view tail =
        slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    if (!tail.starts_with('/')) parts.target.push_back('/');
    parts.target.append(tail.data(), tail.size());
    // Credentials in the URL are not something this game sends.
    if (authority.find('@') != std::string_view::npos) return std::nullopt;
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        // An IPv6 address holds colons itself, so the brackets decide where it ends: "[::1]:8080"
        // gives host "::1" and port "8080". Only a colon may follow the closing bracket.
        parts.host = asciiLower(authority.substr(1, close - 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') return std::nullopt;
            parts.port = std::string(after.substr(1));
        }
    } else {
        const size_t portColon = authority.rfind(':');
        parts.host = asciiLower(authority.substr(0, portColon));
        if (portColon != std::string_view::npos)
            parts.port = std::string(authority.substr(portColon + 1));
    }
    if (parts.host.empty()) return std::nullopt;
    // An empty port passes this test and means that the URL named none.
    if (!std::all_of(parts.port.begin(), parts.port.end(),
                     [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    return parts;
}

bool isLoopbackHost(std::string_view host) {
    const std::string h = asciiLower(host);
    if (h == "localhost" || h == "::1") return true;
    if (!h.starts_with("127.")) return false;
    // A dotted quad only: "127.evil.example" is a name, not the loopback network.
    int dots = 0;
    for (char c : h) {
        if (c == '.')
            ++dots;
        else if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return dots == 3;
}

std::optional<std::string> refusal(const WebRequest& request) {
    if (request.method != "GET" && request.method != "POST")
        return "method " + request.method + " is not sent";
    // Tested on the raw text before parsing, because parseUrl() does not look for line breaks and
    // would carry one into the target.
    if (hasLineBreak(request.url)) return std::string("the URL holds a line break");
    const auto parts = parseUrl(request.url);
    if (!parts) return std::string("not an absolute http(s) URL");
    if (parts->scheme == "http") {
        if (!isLoopbackHost(parts->host)) return "plain HTTP only goes to this computer";
    } else if (parts->scheme != "https") {
        return "scheme " + parts->scheme + " is not sent";
    }
    for (const auto& [name, value] : request.headers)
        if (name.empty() || hasLineBreak(name) || hasLineBreak(value) ||
            name.find(':') != std::string::npos)
            return std::string("a header holds a line break or is malformed");
    return std::nullopt;
}

std::string percentEncode(std::string_view value) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            // The high four bits come first, then the low four. A space (0x20) becomes "%20", and
            // a two-byte UTF-8 letter such as C3 A9 becomes "%C3%A9".
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

}  // namespace engine
