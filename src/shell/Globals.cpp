#include "shell/Globals.h"

namespace kivo {

CSharedText gLastError;
CSharedText gLastCommError;
CSharedText gScopeErrCode;
CSharedText gProductTitle;
CSharedText gSoftwareVersionText;
CSharedText gBuildText;

namespace {
// The texts the about box holds until it is first activated.
struct InitTexts {
    InitTexts() {
        gSoftwareVersionText = "Version \xEF\xBC\x9AV4.07.05";  // full-width colon
        gBuildText = KIVO_BUILD_TEXT;
    }
} gInitTexts;
}  // namespace
std::atomic<int> gLanguage{0};

}  // namespace kivo
