#pragma once
// A transfer manager that records the calls the backbone makes and answers with set
// codes. Installs itself as the update service for its lifetime.

#include <cstdint>
#include <string>
#include <vector>

#include "app/core/update/CUpdateService.h"

class RecordingUpdateService : public CUpdateService {
public:
    int32_t GetState() override { return state; }
    zResult Idle() override { return Call("Idle"); }
    zResult InitNetworking() override { return Call("InitNetworking"); }
    zResult GetVersionInfo(CUpdateVersionInfo& out) override {
        (void)out.version.Assign(version);  // only out of memory fails
        (void)out.language.Assign(language);
        (void)out.buildString.Assign(buildString);
        (void)out.platform.Assign(platform);
        return Call("GetVersionInfo");
    }
    zResult StartQuery(const zCString& hostAndPath) override {
        query = hostAndPath.ToUTF8();
        return Call("StartQuery");
    }
    zResult RequestUpdateInfo() override { return Call("RequestUpdateInfo"); }
    zResult Stop() override { return Call("Stop"); }
    zResult CancelTransfer() override { return Call("CancelTransfer"); }
    zResult RunUpdateScript(int32_t quit) override {
        quitFlag = quit;
        return Call("RunUpdateScript");
    }

    std::vector<std::string> calls;
    int32_t state = 0;
    zResult answer = kSuccess;  // of every call
    int32_t quitFlag = -1;
    std::string query;
    zCString version{u"2.1"};
    zCString language{u"en"};
    zCString buildString{u"b7"};
    zCString platform{u"x64"};

private:
    zResult Call(const char* name) {
        calls.emplace_back(name);
        return answer;
    }
    zCServiceScope<CUpdateService> installed_{gUpdateService, this};
};
