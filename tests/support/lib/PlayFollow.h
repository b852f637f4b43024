#pragma once
// Follows one play of a player by what it signals, from before the call that
// starts it: a start and an end that come within one turn of the event loop
// are both seen, and no clock is read.
#include "platform/media/MediaPlayer.h"
#include "tests/support/lib/EventPump.h"

#include <QObject>

#include <algorithm>

namespace qvtest {

class PlayFollow
{
public:
    explicit PlayFollow(qv::IMediaPlayer &player) : player_(player)
    {
        QObject::connect(&player, &qv::IMediaPlayer::stateChanged, &context_, [this](qv::IMediaPlayer::State s) {
            if (s == qv::IMediaPlayer::State::Playing)
                started = true;
            else if (s == qv::IMediaPlayer::State::Stopped && started)
                ended = true;
        });
        // The back end reports the end as a position too: only those short of
        // it show how far the sound went.
        QObject::connect(&player, &qv::IMediaPlayer::positionChanged, &context_, [this](qint64 ms) {
            if (!ended && player_.state() == qv::IMediaPlayer::State::Playing && ms < player_.duration())
                furthest = std::max(furthest, ms);
        });
    }

    // Until the play has ended; false only on the hang guard.
    bool waitForEnd()
    {
        return pumpUntil([this] { return ended; }, kHangMs);
    }
    // Until it has reported ms or further while it plays, or has ended.
    bool waitForPosition(qint64 ms)
    {
        return pumpUntil([this, ms] { return ended || furthest >= ms; }, kHangMs);
    }
    // It moved while it played: a play that ends as it starts reports only
    // its start and its end. (How far it went between is no measure: the
    // back end's reports stall for seconds on a busy machine.)
    bool moved() const { return furthest > 0; }
    bool playedThrough() const { return started && moved() && ended; }

    bool started = false, ended = false;
    qint64 furthest = -1;

    // A busy machine only slows a play down: the wait guards against a hang.
    static constexpr int kHangMs = 180000;

private:
    qv::IMediaPlayer &player_;
    QObject context_;
};

} // namespace qvtest
