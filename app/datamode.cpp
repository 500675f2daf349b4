#include "app/datamode.h"

#include "app/devlpapp.h"

std::unique_ptr<TDataManagerAbstract> MakeDataManager(int dataMode, TSystemSettings& settings) {
    if (dataMode == DATA_LOCAL)
        return std::make_unique<TDataManagerApiLocal>(LanguageIndexFromResources());
    (void)settings;
    // Remote data: the remote data manager over the settings' server address is made here
    // once it is part of the data layer. Until then a remote start ends as a server that
    // cannot be reached does, with the engine's connection failure.
    throw TDataException("Connection failure: remote data are not available in this build");
}
