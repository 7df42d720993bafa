/*
 * Turns a stored player name into a short text that fits on one line, and holds a fixed list of
 * sample names. The display path runs in a set order: trim the bytes, repair the UTF-8, blank the
 * control characters, then count and cut by characters. Repair comes after the byte trim because
 * the trim can split a character, and before the counting so that the count works on well-formed
 * text. The two functions share no state.
 */
#include "game/utilities/usernames.h"

#include <algorithm>

#include "engine/widgets/utf8.h"

namespace game::utility {

// The byte limit leaves room for one character more than maxChars, so the length test can still
// tell that a name is too long. With the default of 24 it is 4 * 25 = 100 bytes. If that cut
// splits a character of a valid name, at least 97 whole bytes come before it, which is 25
// characters or more, so the damaged tail lies beyond the 24 that are kept.
std::string shownName(std::string_view name, size_t maxChars, std::string_view whenEmpty) {
    // Tests the raw name only: a name made of spaces or control characters is not empty and shows
    // as blanks, not as whenEmpty.
    if (name.empty()) return std::string(whenEmpty);
    // Four bytes a character at most: the rest of a long name is never looked at.
    std::string clean =
        engine::utf8::repaired(name.substr(0, std::min(name.size(), 4 * (maxChars + 1))));
    // Working byte by byte is enough here, because UTF-8 builds its longer characters solely from
    // bytes of 0x80 and up. The cast matters: where char is signed those bytes are negative, would
    // pass the < 0x20 test and turn into spaces. Each replacement is one byte for one byte, so the
    // character count stays the same.
    for (char& c : clean)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    // The ellipsis comes on top of the limit: 24 characters pass unchanged, while 25 become the
    // first 24 plus the ellipsis, 25 characters in all.
    if (engine::utf8::length(clean) > maxChars)
        clean = engine::utf8::slice(clean, 0, maxChars) + "\xE2\x80\xA6";  // an ellipsis
    return clean;
}

const std::vector<std::string_view>& sampleUserNames() {
    // Built once, on the first call, and kept until the program ends, so callers may hold on to
    // the reference. The views point at string literals, which live as long. The entries stand in
    // byte order: a space sorts before digits, digits before capitals, and lower-case names come
    // last, so "Skye409" precedes "Skye66".
    static const std::vector<std::string_view> names = {
        "ACE.Pax",    "ACE.Zane",    "Atlas Coin",   "Atlas Comet", "Atlas48",     "Atlas693",
        "Atlas970",   "Atlas_Cat!",  "Atlas_Comet!", "BEAR.Juno",   "BEAR.Mira",   "BELL.Pax",
        "BELL.Zane",  "BOT.Dax",     "Bo Luck",      "BoBell",      "BoCoin",      "BoGold",
        "Bo_Luck!",   "CAT.Nia",     "CAT.Vega",     "COIN.Juno",   "COIN.Mira",   "COIN.Yara",
        "COMET.Kai",  "COMET.Nia",   "COMET.Tao",    "Cleo Ace",    "Cleo Bell",   "Cleo Spin",
        "CleoAce",    "CleoGold",    "CleoRuby",     "Cleo_Fox!",   "DUST.Rigel",  "Dax Gem",
        "Dax Sky",    "Dax493",      "FOX.Skye",     "Finn Sky",    "Finn Star",   "Finn144",
        "FinnBell",   "FinnCoin",    "FinnComet",    "Finn_Coin!",  "Finn_Spin!",  "GEM.Mira",
        "GEM.Rigel",  "GEM.Sol",     "GOLD.Remy",    "GOLD.Rue",    "GOLD.Skye",   "Ivy277",
        "Ivy786",     "Ivy977",      "IvySky",       "IvySpin",     "Ivy_Bear!",   "JADE.Otto",
        "JADE.Pax",   "JADE.Vega",   "JEWEL.Mira",   "JEWEL.Zane",  "Juno593",     "JunoSky",
        "Juno_Sky!",  "Kai Gold",    "Kai Ruby",     "KaiStar",     "Kai_Ace!",    "Kai_Dust!",
        "Kai_Luck!",  "LUCK.Otto",   "LUCK.Pax",     "LUCK.Tao",    "Luna Sky",    "Luna Star",
        "LunaCat",    "Luna_Jade!",  "Lyra Coin",    "Lyra Dust",   "Lyra Sky",    "Lyra223",
        "Lyra359",    "Lyra637",     "LyraCat",      "Lyra_Gem!",   "Lyra_Spin!",  "Mira Gem",
        "Mira220",    "Mira620",     "Mira912",      "MiraGold",    "Mira_Moon!",  "Mira_Spin!",
        "Nia40",      "NiaSky",      "NiaWolf",      "Nia_Bell!",   "Nova409",     "NovaGem",
        "Orion Bear", "Orion Coin",  "Orion70",      "Orion881",    "OrionFox",    "OrionSky",
        "Orion_Sky!", "Orion_Spin!", "Otto28",       "OttoRuby",    "OttoSky",     "Otto_Moon!",
        "Otto_Ruby!", "Pax812",      "Pax_Jewel!",   "RUBY.Bo",     "Remy871",     "Remy_Ace!",
        "Remy_Coin!", "Remy_Gem!",   "Rigel Bot",    "Rigel476",    "RigelGold",   "Rigel_Ace!",
        "Rue245",     "Rue864",      "RueCoin",      "RueWolf",     "Rue_Gold!",   "SPIN.Ivy",
        "SPIN.Zane",  "STAR.Finn",   "STAR.Luna",    "STAR.Skye",   "STAR.Vega",   "Skye209",
        "Skye349",    "Skye409",     "Skye66",       "SkyeBell",    "SkyeMoon",    "Skye_Coin!",
        "Sol Bear",   "Sol Comet",   "Sol162",       "SolBell",     "Tao Cat",     "Tao Ruby",
        "Tao461",     "Tao802",      "TaoRuby",      "TaoWolf",     "Tao_Coin!",   "Tao_Luck!",
        "Tao_Spin!",  "Tess Bot",    "Tess813",      "TessGem",     "TessWolf",    "Uma Coin",
        "Uma Jewel",  "Uma Ruby",    "Uma Sky",      "Uma Spin",    "UmaSky",      "UmaWolf",
        "Uma_Bear!",  "Uma_Jewel!",  "Vega Gem",     "VegaAce",     "VegaGem",     "VegaSky",
        "Vega_Moon!", "WOLF.Dax",    "WOLF.Finn",    "WOLF.Ivy",    "WOLF.Pax",    "WOLF.Skye",
        "WOLF.Tao",   "WOLF.Zane",   "Wren Star",    "Wren392",     "Wren_Bear!",  "Wren_Moon!",
        "Xan Coin",   "Xan Gem",     "Xan_Bear!",    "Yara187",     "Yara454",     "Yara820",
        "Yara925",    "YaraFox",     "YaraLuck",     "Yara_Bot!",   "Zane Gem",    "Zane Moon",
        "Zane26",     "Zane970",     "Zane_Coin!",   "Zane_Sky!",   "Zeke Gem",    "Zeke Moon",
        "Zeke Spin",  "Zeke485",     "Zeke617",      "Zeke711",     "ZekeCoin",    "ZekeComet",
        "ZekeMoon",   "Zeke_Star!",  "atlasmoon49",  "cleocat12",   "cleocoin28",  "daxmoon36",
        "daxruby79",  "finnstar48",  "ivydust96",    "junosky81",   "kaigem11",    "lyrawolf98",
        "niacat94",   "novagold53",  "novaluck56",   "novawolf16",  "orionbell40", "ottobear24",
        "ottocat22",  "paxcoin45",   "paxjade30",    "rigelace69",  "ruebear81",   "ruegold96",
        "ruewolf52",  "skyecomet19", "tessbear30",   "vegacat41",   "vegajade54",  "wrencoin44",
        "wrensky34",  "xanwolf48",   "xanwolf67",    "yaramoon96",  "yarasky78",   "zanebear67",
        "zanecat34",  "zanecat61",   "zekeace65",    "zekedust85"};
    return names;
}

}  // namespace game::utility
