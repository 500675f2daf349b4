// The data manager of a data mode: the local discs (mode 1) or the remote server (mode 2),
// which takes protocol, host, port and dial-up entry from the system settings record. The
// record must outlive the manager. Nothing is opened here; the application starts it.
#pragma once

#include "data/datamgr.h"
#include "remote/syssettings.h"

#include <memory>

std::unique_ptr<TDataManagerAbstract> MakeDataManager(int dataMode, TSystemSettings& settings);
