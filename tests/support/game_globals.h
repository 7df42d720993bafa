#pragma once

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/files/paths.h"
#include "engine/testing/test_app.h"
#include "game/app/fonts.h"
#include "game/app/globals.h"

namespace game::testing {

// Points the game's globals at a test app the way start-up does: the app, its documents and
// resource folders, and the font names with their installed faces.
inline Globals& bindGlobalsToTestApp(engine::TestApp& app) {
    Globals& g = globals();
    g.app = &app.app();
    g.documentsDirectory = app->files().documentsDir();
    g.resourceDirectory = app->files().resourceDir();
    g.fonts = fontList();
    installFontAliases(app->display().fonts());
    return g;
}

}  // namespace game::testing
