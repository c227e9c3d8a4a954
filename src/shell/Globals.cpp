#include "shell/Globals.h"

namespace kivo {

CSharedText gLastError;
CSharedText gLastCommError;
CSharedText gScopeErrCode;
CSharedText gProductTitle;
CSharedText gSoftwareVersionText;
CSharedText gBuildText;

namespace {
// The texts of the about box. The version text is that of the build from
// the start: the .par writer puts it into every file it saves, whether or not
// the about box was ever opened.
struct InitTexts {
    InitTexts() {
        gSoftwareVersionText = BuildVersionText();
        gBuildText = KIVO_BUILD_TEXT;
    }
} gInitTexts;
}  // namespace
std::atomic<int> gLanguage{0};

std::string BuildVersionText() {
    const std::string version = KIVO_VERSION;
    return version.empty() ? "Ver.UnKnown" : "Version :V" + version;
}

}  // namespace kivo
