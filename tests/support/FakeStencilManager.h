/*
 * Keeps a list of stencils in memory and answers messages about them through Answer, which writes
 * its results into the query or request that the message parameter points to. The manager owns the
 * stencils, and each one holds a plain pointer back to it so that it can ask for its own removal;
 * the manager must therefore outlive any use of them. Loading and making from a layer both go
 * through Add, which hands out the ids. The counters let a test see which calls arrived.
 */
#pragma once
// A stand-in stencil manager for the application core's tests: it answers the stencil
// messages the root widget receives (count, by index, by id, refresh, load) and the
// backbone's make-from-layer request, with stencils whose state is a short text and an
// optional image text. Header-only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/core/stencil/CStencilHandle.h"
#include "framework/core/stream/zCStream.h"

class FakeStencilManager;

class FakeStencil : public CStencilHandle {
public:
    FakeStencil(FakeStencilManager* owner, int32_t id) : owner_(owner), id_(id) {}

    // Saved form: tag, u64 length, u32 state length, state, u32 image length, image.
    zResult Save(zCStream* stream, int32_t withImage) override {
        // Without the image an empty text is still written, so the layout stays the same and Load
        // needs no flag.
        const std::string kept = withImage ? image : std::string();
        if (zResult r = stream->WriteU32(kTagStencil)) return r;
        // The 8 covers the two u32 text lengths: state "abc" with image "xy" gives 13, and the
        // whole record takes 25 bytes.
        if (zResult r = stream->WriteU64(8 + state.size() + kept.size())) return r;
        if (zResult r = WriteText(stream, state)) return r;
        return WriteText(stream, kept);
    }
    zResult Load(zCStream* stream, int64_t length) override {
        uint32_t tag = 0;
        uint64_t size = 0;
        if (stream->ReadU32(&tag) || tag != kTagStencil || stream->ReadU64(&size)) return kStreamError;
        // The caller's length counts the whole record, and 12 is the tag and the u64 size before
        // the payload: 13 + 12 = 25. A mismatch is refused before the state is touched.
        if (static_cast<int64_t>(size) + 12 != length) return kStreamError;
        return LoadPayload(stream);
    }
    // The payload alone, as a new stencil is made from it.
    zResult LoadPayload(zCStream* stream) {
        std::string loadedImage;
        if (zResult r = ReadText(stream, state)) return r;
        if (zResult r = ReadText(stream, loadedImage)) return r;
        // An empty image, as saved without one, leaves the present image in place, so a load
        // cannot clear it.
        if (!loadedImage.empty()) image = loadedImage;
        ++loads;
        return kSuccess;
    }
    zResult Rebuild(int32_t) override {
        ++rebuilds;
        return kSuccess;
    }
    void StartFadeOut() override { ++fadeOuts; }
    int32_t IsVisible() override { return visible; }
    void SetVisible(int32_t value, int32_t) override { visible = value; }
    void HideCompanion(int32_t) override { companionShown = 0; }
    void RemoveWithCompanion() override;
    int32_t GetId() override { return id_; }
    void SetId(int32_t id) override { id_ = id; }
    int32_t GetShownOnce() override { return shownOnce; }
    void SetShownOnce(int32_t value) override { shownOnce = value; }

    std::string state;
    std::string image;
    int32_t visible = 1;
    int32_t shownOnce = 0;
    int32_t companionShown = 1;
    int32_t rebuilds = 0;
    int32_t fadeOuts = 0;
    int32_t loads = 0;

private:
    static zResult WriteText(zCStream* stream, const std::string& text) {
        if (zResult r = stream->WriteU32(static_cast<uint32_t>(text.size()))) return r;
        return text.empty() ? kSuccess : stream->WriteBytes(text.data(), static_cast<int32_t>(text.size()));
    }
    static zResult ReadText(zCStream* stream, std::string& text) {
        uint32_t size = 0;
        if (zResult r = stream->ReadU32(&size)) return r;
        // Bounds the allocation a stored length can cause: 1048576 bytes are still accepted, one
        // more is an error.
        if (size > 1u << 20) return kStreamError;
        text.assign(size, '\0');
        return size ? stream->ReadBytes(text.data(), static_cast<int32_t>(size)) : kSuccess;
    }

    FakeStencilManager* owner_;
    int32_t id_;
};

class FakeStencilManager {
public:
    // The list holds pointers, so the returned stencil stays at its address while the list grows,
    // until it is removed. Ids count up from 1, and removing a stencil does not free its id for a
    // later one.
    FakeStencil* Add(const std::string& state, const std::string& image = std::string()) {
        stencils.push_back(std::make_unique<FakeStencil>(this, nextId++));
        stencils.back()->state = state;
        stencils.back()->image = image;
        return stencils.back().get();
    }
    // SetId does not look for duplicates; if two stencils share an id, the first in the list is
    // found.
    FakeStencil* ById(int32_t id) {
        for (auto& s : stencils)
            if (s->GetId() == id) return s.get();
        return nullptr;
    }
    void Remove(FakeStencil* stencil) {
        for (size_t i = 0; i < stencils.size(); ++i)
            if (stencils[i].get() == stencil) {
                // Erasing destroys the stencil, so the caller's pointer is dead afterwards. A
                // pointer that is not in the list changes nothing.
                stencils.erase(stencils.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
    }
    // The states in list order, "state/image" each.
    std::vector<std::string> States() const {
        std::vector<std::string> out;
        // The id comes first: stencil 1 with state "abc" and image "xy" reads "1:abc/xy".
        for (const auto& s : stencils) out.push_back(std::to_string(s->GetId()) + ":" + s->state + "/" + s->image);
        return out;
    }

    // The root widget's stencil messages; false for any other.
    bool Answer(uint32_t id, int64_t param, int32_t& answer) {
        // Stays 0 for everything but a load, which puts its stream result here; the return value
        // only tells whether the message was known.
        answer = 0;
        switch (id) {
            case kMsgStencilCount: *kMsgStencilCount.QueryArg(param) = static_cast<int32_t>(stencils.size()); return true;
            case kMsgStencilAt: {
                CStencilQuery* q = kMsgStencilAt.QueryArg(param);
                // An index outside the list gives a null stencil, yet the message still counts as
                // answered.
                q->stencil = q->key >= 0 && q->key < static_cast<int32_t>(stencils.size())
                                 ? stencils[static_cast<size_t>(q->key)].get()
                                 : nullptr;
                return true;
            }
            case kMsgStencilById: {
                CStencilQuery* q = kMsgStencilById.QueryArg(param);
                q->stencil = ById(q->key);
                return true;
            }
            case kMsgRefreshStencil: ++refreshes; return true;
            case kMsgLoadStencil: {
                CStencilLoadRequest* request = kMsgLoadStencil.Arg(param);
                if (!request || !request->stream || request->length <= 0) return true;
                // Added before its payload is read, so a failed load also leaves a stencil in the
                // list and uses up an id. The stream must stand at the payload, past any tag and
                // size.
                FakeStencil* made = Add("");
                answer = made->LoadPayload(request->stream);
                return true;
            }
            case kMsgStencilFromLayer: {
                CStencilFromLayerRequest* request = kMsgStencilFromLayer.Arg(param);
                request->result = Add("from layer " + std::to_string(request->layerIndex));
                return true;
            }
            default: return false;
        }
    }

    std::vector<std::unique_ptr<FakeStencil>> stencils;
    int32_t nextId = 1;
    int32_t refreshes = 0;
};

// Defined down here because it needs the complete manager type. The call destroys this very
// object, so nothing may touch the stencil after it.
inline void FakeStencil::RemoveWithCompanion() { owner_->Remove(this); }
