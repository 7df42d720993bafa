// Linked into every test program: the tests run against the build's generated resource
// directory and never need an audio device, whether CTest starts them or a developer does.
#include <cstdlib>

namespace {

const bool kEnvironmentReady = [] {
    setenv("ORVANTI_RESOURCES", ORVANTI_TEST_RESOURCES, /*overwrite=*/0);
    setenv("SDL_AUDIODRIVER", "dummy", /*overwrite=*/0);
    return true;
}();

}  // namespace
