/*
 * Hands out players: each comes from the factory set last when one is set, otherwise from a new
 * QtMediaPlayer.
 */
#include "platform/media/MediaPlayer.h"

#include "platform/media/QtMediaPlayer.h"

namespace qv {

namespace {
IMediaPlayerFactory *mediaFactoryInUse = nullptr;
}

std::unique_ptr<IMediaPlayer> makeMediaPlayer()
{
    if (mediaFactoryInUse)
        return mediaFactoryInUse->create();
    return std::make_unique<QtMediaPlayer>();
}

void setMediaPlayerFactory(IMediaPlayerFactory *factory)
{
    mediaFactoryInUse = factory;
}

} // namespace qv
