// Definition versions in the store, and the composite read (job 28).
#include "params/ParaThread.h"
#include "shell/DevFlags.h"

namespace kivo {

bool CParaThread::Check_Ver_Exist(const DeviceID& id, bool& exists) {
    return gCfgFromDB.load() == 1 ? Check_Ver_Exist_From_DB(id, exists) : Check_Ver_Exist_From_CFI(id, exists);
}
bool CParaThread::Check_Ver_Exist_From_DB(const DeviceID&, bool& exists) { exists = false; return false; }
bool CParaThread::Check_Ver_Exist_From_CFI(const DeviceID&, bool& exists) { exists = false; return false; }
bool CParaThread::Find_Latest_Ver(PARA_CLASS* set) {
    return gCfgFromDB.load() == 1 ? Find_Latest_Ver_From_DB(set) : Find_Latest_Ver_From_CFI(set);
}
bool CParaThread::Find_Latest_Ver_From_DB(PARA_CLASS*) { return false; }
bool CParaThread::Find_Latest_Ver_From_CFI(PARA_CLASS*) { return false; }
bool CParaThread::Read_Para_from_Drive_All() { return false; }

}  // namespace kivo
