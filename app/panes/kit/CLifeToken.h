#pragma once
// A small mark that tells a nested loop whether the object that started it still
// lives: the object keeps a CLifeToken as a member, the loop takes a Watch before its
// heartbeat passes and asks it after each one. Passes may delete panes and controls
// (later panes rebuild their controls on broadcasts).

#include <memory>

class CLifeToken {
public:
    class Watch {
    public:
        explicit Watch(const CLifeToken& token) : alive_(token.alive_) {}
        bool Alive() const { return *alive_; }

    private:
        std::shared_ptr<bool> alive_;
    };

    CLifeToken() : alive_(std::make_shared<bool>(true)) {}
    ~CLifeToken() { *alive_ = false; }
    CLifeToken(const CLifeToken&) = delete;
    CLifeToken& operator=(const CLifeToken&) = delete;

private:
    std::shared_ptr<bool> alive_;
};
