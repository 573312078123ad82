#pragma once
// Typed message ids. A MsgId<T> names a message whose parameter carries a T: nothing
// (void), an integer value, or a pointer to the record or variable the message reads
// or fills. A message whose query carries something else than its set (a value set,
// its variable's address queried) names that second type as Q. Send and Query pack the
// value into the signed 64-bit message parameter and a handler unpacks it with Arg or
// QueryArg, so the cast between the two is written here only.
//
// Each library lists the messages it sends and answers in one table of MsgInfo rows
// (id, name, parameter kind, set or query, where it is sent, who answers), which a test
// walks to keep every id unique across the application.

#include <concepts>
#include <cstdint>
#include <type_traits>

#include "framework/core/app/zCCmdTarget.h"

namespace msg_detail {
template <typename T>
constexpr bool kCarried = std::is_void_v<T> || std::is_integral_v<T> || std::is_pointer_v<T>;

// The 64-bit parameter carrying a value; a pointer travels as its whole address.
template <typename T>
int64_t Pack(T value) {
    if constexpr (std::is_pointer_v<T>) {
        return static_cast<int64_t>(reinterpret_cast<intptr_t>(value));
    } else {
        return static_cast<int64_t>(value);
    }
}

template <typename T>
T Unpack(int64_t param) {
    if constexpr (std::is_pointer_v<T>) {
        return reinterpret_cast<T>(static_cast<intptr_t>(param));
    } else if constexpr (std::is_integral_v<T>) {
        return static_cast<T>(param);
    }
}
}  // namespace msg_detail

template <typename T, typename Q = T>
struct MsgId {
    static_assert(msg_detail::kCarried<T> && msg_detail::kCarried<Q>,
                  "a message parameter is nothing, an integer or a pointer");
    using SetType = T;
    using QueryType = Q;
    uint32_t id;

    // Lets handlers switch on the plain id.
    constexpr operator uint32_t() const { return id; }

    // The value a received set's parameter carries, and a received query's.
    T Arg(int64_t param) const { return msg_detail::Unpack<T>(param); }
    Q QueryArg(int64_t param) const { return msg_detail::Unpack<Q>(param); }
};

// The two receivers every object can address: the application's backbone and the
// main window's root widget (see zCCmdTarget.h; none set: nothing is sent, 0).
enum class MsgTo : uint8_t { kBackbone, kRoot };

// Anything a message can be addressed to: MsgTo, or one receiver's handler directly.
template <typename R>
concept MsgReceiver =
    std::same_as<std::remove_cvref_t<R>, MsgTo> || std::derived_from<std::remove_cvref_t<R>, zCCmdTarget>;

inline int32_t DeliverMsg(MsgTo to, uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) {
    if (to == MsgTo::kBackbone) return set ? SendToBackbone(id, sender, param) : QueryBackbone(id, sender, param);
    return set ? SendToRoot(id, sender, param) : QueryRoot(id, sender, param);
}
inline int32_t DeliverMsg(zCCmdTarget& receiver, uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) {
    return receiver.HandleMessage(id, sender, param, set);
}

// A set message (flag 1); the receiver's answer. A message without a parameter is
// sent without one (0).
template <MsgReceiver R, typename T, typename Q>
int32_t Send(R&& to, MsgId<T, Q> msg, zCCmdTarget* sender, std::type_identity_t<T> value) {
    return DeliverMsg(to, msg.id, sender, msg_detail::Pack<T>(value), 1);
}
template <MsgReceiver R, typename Q>
int32_t Send(R&& to, MsgId<void, Q> msg, zCCmdTarget* sender) {
    return DeliverMsg(to, msg.id, sender, 0, 1);
}

// A query (flag 0): a pointer parameter names the variable the answering handler fills.
template <MsgReceiver R, typename T, typename Q>
int32_t Query(R&& to, MsgId<T, Q> msg, zCCmdTarget* sender, std::type_identity_t<Q> value) {
    return DeliverMsg(to, msg.id, sender, msg_detail::Pack<Q>(value), 0);
}
template <MsgReceiver R, typename T>
int32_t Query(R&& to, MsgId<T, void> msg, zCCmdTarget* sender) {
    return DeliverMsg(to, msg.id, sender, 0, 0);
}

// ---- the tables ----

enum class MsgParamKind : uint8_t { kNone, kValue, kPointer };
// Whether the message is sent as a set, a query or either.
enum class MsgUse : uint8_t { kSet, kQuery, kEither };
// Where senders address it: the backbone, the root widget, either of them, or one
// receiver's handler directly.
enum class MsgDirection : uint8_t { kToBackbone, kToRoot, kToBackboneOrRoot, kToHandler };

struct MsgInfo {
    uint32_t id;
    const char* name;
    MsgParamKind param;
    MsgUse use;
    MsgDirection direction;
    const char* answerer;  // "nobody" when no receiver answers
};

template <typename T, typename Q>
constexpr MsgInfo MsgRow(MsgId<T, Q> msg, const char* name, MsgUse use, MsgDirection direction, const char* answerer) {
    const MsgParamKind kind = std::is_void_v<T>      ? MsgParamKind::kNone
                              : std::is_pointer_v<T> ? MsgParamKind::kPointer
                                                     : MsgParamKind::kValue;
    return MsgInfo{msg.id, name, kind, use, direction, answerer};
}

// A table row named after its constant, so the name cannot drift from the id.
#define ZORVIK_MSG_ROW(msg, use, direction, answerer) \
    MsgRow(msg, #msg, MsgUse::use, MsgDirection::direction, answerer)
