#pragma once
// Plays pointer events (a pen's tablet events or the mouse's) to a toolkit window as a
// pen's come in over time: the press is sent at once, and each later event is posted
// once the one before has been delivered, so that every pass of the event loop (every
// idle pass of a stroke running inside the press) delivers one. It delivers each one
// itself, keeping whether the window took it and when it went in; a fake clock, when
// given, moves `stepMs` before each event after the press. Header-only: only targets
// that link the toolkit include it.
//
//   QtPenPlayer player(window, &clock);
//   player.Play(std::move(press), std::move(movesAndRelease), true);

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "framework/host/fake/FakeClock.h"

class QtPenPlayer : public QObject {
public:
    using Clock = std::chrono::steady_clock;

    explicit QtPenPlayer(QWindow* window, host::FakeClock* clock = nullptr) : window_(window), clock_(clock) {
        window_->installEventFilter(this);
    }
    ~QtPenPlayer() override { window_->removeEventFilter(this); }
    QtPenPlayer(const QtPenPlayer&) = delete;
    QtPenPlayer& operator=(const QtPenPlayer&) = delete;

    // Queues the events after the press, then sends the press; returns once the press
    // (and with it a stroke run inside it) has been handled. With `oneByOne` false every
    // later event is posted at once, so that one pass of the event loop takes them all.
    void Play(std::unique_ptr<QEvent> press, std::deque<std::unique_ptr<QEvent>> rest, bool oneByOne) {
        rest_ = std::move(rest);
        oneByOne_ = oneByOne;
        if (oneByOne_) {
            PostNext();
        } else {
            while (!rest_.empty()) PostNext();
        }
        Deliver(*press);
    }

    // For each event delivered, in the order the deliveries ended (the press last):
    // whether the window took it.
    std::vector<bool> accepted;
    std::vector<Clock::time_point> times;  // for each event delivered (the press first), when it went in
    uint64_t stepMs = 8;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_ || event == forwarded_ || !IsPointer(event->type())) return false;
        // A copy goes in, so that what the window answered can still be read.
        std::unique_ptr<QEvent> copy(event->clone());
        if (clock_) clock_->AdvanceMilliseconds(stepMs);
        Deliver(*copy);
        if (oneByOne_) PostNext();
        return true;
    }

private:
    static bool IsPointer(QEvent::Type type) {
        switch (type) {
            case QEvent::TabletPress:
            case QEvent::TabletMove:
            case QEvent::TabletRelease:
            case QEvent::MouseButtonPress:
            case QEvent::MouseMove:
            case QEvent::MouseButtonRelease: return true;
            default: return false;
        }
    }
    // The press is still being delivered while the events after it go in: each
    // delivery keeps the one it interrupts.
    void Deliver(QEvent& event) {
        event.setAccepted(false);
        QEvent* const outer = forwarded_;
        forwarded_ = &event;
        times.push_back(Clock::now());
        QCoreApplication::sendEvent(window_, &event);
        forwarded_ = outer;
        accepted.push_back(event.isAccepted());
    }
    void PostNext() {
        if (rest_.empty()) return;
        QCoreApplication::postEvent(window_, rest_.front().release());
        rest_.pop_front();
    }

    QWindow* window_;
    host::FakeClock* clock_;
    std::deque<std::unique_ptr<QEvent>> rest_;
    bool oneByOne_ = true;
    QEvent* forwarded_ = nullptr;  // the event being delivered now
};
