// Reading .par files: definitions (job 5 and the 0x1003 loader), values
// (job 11) and the open job (25).
#include "params/ParaThread.h"

namespace kivo {

void CParaThread::Job_LoadParConfig() { Load_Config_from_ParFile(); }

bool CParaThread::Load_Config_from_ParFile() {
    gLastError = "Load Config from Parameter File Error !";
    return false;
}

bool CParaThread::Load_Config_from_ParFile_V1005() {
    gLastError = "Load Config from Parameter File Error !";
    return false;
}

bool CParaThread::Load_Para_from_ParFile() {
    gLastError = "Load Para from File Error !";
    return false;
}

bool CParaThread::Open_Para_File() {
    gLastError = "Don't support this file format!";
    return false;
}

}  // namespace kivo
