/*
 * Picks the local manager for DATA_LOCAL and the remote one for any other mode value, both with
 * the resources' language index.
 */
#include "app/datamode.h"

#include "app/devlpapp.h"
#include "remote/remotemgr.h"

std::unique_ptr<TDataManagerAbstract> MakeDataManager(int dataMode, TSystemSettings& settings) {
    if (dataMode == DATA_LOCAL)
        return std::make_unique<TDataManagerApiLocal>(LanguageIndexFromResources());
    return std::make_unique<TDataManagerApiRemote>(settings, LanguageIndexFromResources());
}
