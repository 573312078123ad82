#pragma once
// What the backbone asks of the online-update transfer manager: its state, the idle
// step, the network start, the version data of the query, the query itself and the
// transfer's stop, cancel and update script. The update library installs its manager;
// while none is installed the backbone starts no network and answers the update
// messages with 0.

#include <cstdint>

#include "framework/core/base/zCServiceSlot.h"
#include "framework/core/base/zResult.h"
#include "framework/core/text/zCString.h"

// The texts the update query carries.
struct CUpdateVersionInfo {
    zCString version;
    zCString language;
    zCString buildString;
    zCString platform;
};

class CUpdateService {
public:
    static constexpr int32_t kWaitingForAnswer = 1;

    virtual ~CUpdateService() = default;
    // kWaitingForAnswer while a query waits for the server's answer.
    virtual int32_t GetState() = 0;
    // One idle step of the transfer.
    virtual zResult Idle() = 0;
    // Starts the network stack.
    virtual zResult InitNetworking() = 0;
    // Fills the texts of the update query.
    virtual zResult GetVersionInfo(CUpdateVersionInfo& info) = 0;
    // Sends the query: host and path separated by "|".
    virtual zResult StartQuery(const zCString& hostAndPath) = 0;
    virtual zResult RequestUpdateInfo() = 0;
    virtual zResult Stop() = 0;
    virtual zResult CancelTransfer() = 0;
    // Runs the downloaded update script; non-zero quit lets it end the program.
    virtual zResult RunUpdateScript(int32_t quit) = 0;
};

// The transfer manager in use, or null.
extern zCServiceSlot<CUpdateService> gUpdateService;
inline CUpdateService* GetUpdateService() { return gUpdateService.Get(); }
