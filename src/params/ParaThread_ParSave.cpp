// Writing .par files (job 21).
#include "params/ParaThread.h"

namespace kivo {

bool CParaThread::Save_Parameter_File() {
    gLastError = "Save Parameter File Error !";
    return false;
}

}  // namespace kivo
