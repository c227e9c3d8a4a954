#include "shell/Globals.h"

namespace kivo {

CSharedText gLastError;
CSharedText gLastCommError;
CSharedText gScopeErrCode;
CSharedText gProductTitle;
std::atomic<int> gLanguage{0};

}  // namespace kivo
