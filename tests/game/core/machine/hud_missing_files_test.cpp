/*
 * Runs the HUD against a machine folder whose button or text field file is deleted or damaged, and
 * checks that each bad file gives one toast while whatever did load keeps working. The folder is a
 * private copy that all these tests share within one process, so SetUp restores deleted files
 * before each test. A test then removes or overwrites files and calls build() afterwards, since
 * the toasts and the surviving controls are the result of that build.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/hud_fixture.h"

namespace game::core::testing {
namespace {

namespace fs = std::filesystem;

// A resource directory that links to the generated one but holds its own copy of the machine
// folder, so a test can take a file away or change it.
class ResourceCopy {
  public:
    ResourceCopy() {
        const fs::path from = generatedResources();
        // The process id in the name keeps test processes that run at the same time out of each
        // other's copy; the remove_all below clears what an earlier process with the same id may
        // have left.
        root_ = fs::temp_directory_path() / ("orvanti-hud-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "machines");
        for (const auto& entry : fs::directory_iterator(from))
            if (entry.path().filename() != "machines")
                fs::create_directory_symlink(entry.path(), root_ / entry.path().filename());
        // A real copy, not a link: deleting or truncating a file through a link would change the
        // generated resources themselves.
        fs::copy(from / "machines", root_ / "machines", fs::copy_options::recursive);
    }
    // remove_all deletes the symbolic links without following them, so the generated directories
    // behind them stay.
    ~ResourceCopy() { fs::remove_all(root_); }
    const fs::path& root() const { return root_; }
    fs::path machineFile(const std::string& name) const {
        return root_ / "machines" / "ostrel" / name;
    }

  private:
    fs::path root_;
};

class MissingHudFile : public HudFixture {
  protected:
    MissingHudFile() : HudFixture(options()) {}
    // Static because it runs as an argument to the base constructor, before any member of the
    // fixture exists.
    static engine::TestApp::Options options() {
        engine::TestApp::Options o;
        o.resourceDir = copy().root();
        return o;
    }
    // Created on first use and kept until the process exits, so the folder is copied once and
    // outlives each fixture.
    static ResourceCopy& copy() {
        static ResourceCopy instance;
        return instance;
    }
    void SetUp() override {
        // Puts back a file that an earlier test deleted; a file that is present is left as it is.
        for (const char* name : {"buttons.json", "textfields.json"})
            if (!fs::exists(copy().machineFile(name)))
                fs::copy_file(generatedResources() / "machines/ostrel" / name,
                              copy().machineFile(name));
        HudFixture::SetUp();
    }
    void replace(const std::string& name, const std::string& content) {
        std::ofstream(copy().machineFile(name), std::ios::trunc) << content;
    }
    std::vector<std::string> toastTexts() const {
        std::vector<std::string> texts;
        for (const auto& t : toasts_) {
            EXPECT_EQ(t.ms, 0) << t.text << " stays until tapped";
            texts.push_back(t.text);
        }
        return texts;
    }
};

TEST_F(MissingHudFile, NoTextFieldsShowsItsToastAndTheMachineStillSpins) {
    fs::remove(copy().machineFile("textfields.json"));
    build();
    EXPECT_EQ(toastTexts(), (std::vector<std::string>{"textfields.json MISSING"}));
    EXPECT_EQ(state_.groups.textFieldsGroup->numChildren(), 0u);
    ASSERT_TRUE(tapButton("spinButton"));
    EXPECT_EQ(spinsStarted_, 1);
    hud_->updateTextFields();  // nothing to refresh, nothing breaks
}

TEST_F(MissingHudFile, NoButtonsShowsItsToastAndTheFieldsStillShow) {
    fs::remove(copy().machineFile("buttons.json"));
    build();
    EXPECT_EQ(toastTexts(), (std::vector<std::string>{"buttons.json MISSING"}));
    EXPECT_EQ(state_.groups.buttonGroup->numChildren(), 0u);
    EXPECT_FALSE(hud_->button("spinButton"));
    EXPECT_EQ(fieldText("creditsText"), "1,000");
}

// Entries load in order and stop at the first bad one. The second button names a frame that does
// not exist, so spinButton stays, while lowerBetButton is dropped although its own entry is sound.
TEST_F(MissingHudFile, ABrokenEntryKeepsTheOnesBeforeIt) {
    replace("buttons.json", R"([
        {"id": "spinButton", "x": 530, "y": 1020, "enabled": true,
         "defaultImage": "spin", "overImage": "spin_pushed"},
        {"id": "higherBetButton", "x": 300, "y": 1000, "enabled": true,
         "defaultImage": "no-such-frame", "overImage": "raisebet_pushed"},
        {"id": "lowerBetButton", "x": 80, "y": 1000, "enabled": true,
         "defaultImage": "lowerbet", "overImage": "lowerbet_pushed"}
    ])");
    // The second entry lacks the defaultText that the first one has.
    replace("textfields.json", R"([
        {"id": "creditsText", "x": 150, "y": 850, "enabled": true, "defaultText": "0",
         "font": "Bebas Neue", "size": 46, "color": [255, 255, 255]},
        {"id": "betAmountText", "x": 190, "y": 1010, "enabled": true, "font": "Bebas Neue",
         "size": 44, "color": [255, 255, 255]}
    ])");
    build();
    // The files exist here; one that stops part way gives the same toast as one that is absent.
    EXPECT_EQ(toastTexts(),
              (std::vector<std::string>{"buttons.json MISSING", "textfields.json MISSING"}));
    EXPECT_TRUE(hud_->button("spinButton"));
    EXPECT_FALSE(hud_->button("higherBetButton"));
    EXPECT_FALSE(hud_->button("lowerBetButton"));
    EXPECT_EQ(fieldText("creditsText"), "1,000");
    EXPECT_FALSE(hud_->textField("betAmountText"));
    ASSERT_TRUE(tapButton("spinButton"));
    EXPECT_EQ(spinsStarted_, 1);
    // The surviving button still charges the bet and refreshes the surviving field: 1,000 - 5 =
    // 995.
    EXPECT_EQ(fieldText("creditsText"), "995");
}

}  // namespace
}  // namespace game::core::testing
