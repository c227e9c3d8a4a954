// Opens the text stores from a temporary program folder.
#pragma once

#include <gtest/gtest.h>

#include "TempDir.h"
#include "platform/process/ProgramDir.h"
#include "shell/Globals.h"
#include "shell/Texts.h"

namespace kivo::test {

// Gives each test its own program folder and language 0. A test writes its files there before
// calling Open; TearDown frees the stores before `dir` is destroyed.
class TextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetProgramDir(dir.str());
        gLanguage = 0;
    }
    void TearDown() override {
        Free_INI_File();
        SetProgramDir("");
        gLanguage = 0;
    }
    void Open(int language = 0) {
        gLanguage = language;
        ASSERT_TRUE(Reload_INI_File());
    }
    TempDir dir;
};

}  // namespace kivo::test
