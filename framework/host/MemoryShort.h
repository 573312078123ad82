#pragma once
// Calls into libraries that report memory running out by throwing (the toolkit, the C++
// library's containers), turned into the host's answers: the host lets no such
// exception through to its callers, who expect result codes.

#include <new>
#include <stdexcept>

namespace host {

// What the call answers, or `shortAnswer` when memory runs out inside it (a size past
// what a container can hold runs out of it as surely).
template <class Answer, class Call>
Answer IfMemoryShort(Answer shortAnswer, Call&& call) {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return shortAnswer;
    } catch (const std::length_error&) {
        return shortAnswer;
    }
}

// Runs a call that answers nothing: false when memory runs out inside it.
template <class Call>
bool RunUnlessMemoryShort(Call&& call) {
    return IfMemoryShort(false, [&] {
        call();
        return true;
    });
}

}  // namespace host
