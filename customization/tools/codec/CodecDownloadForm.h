#pragma once
#include <QWidget>

namespace qv {

// The codec advice window (not a base window).
class TCodecDownload : public QWidget
{
    Q_OBJECT
public:
    explicit TCodecDownload(QWidget *parent = nullptr);
};

extern TCodecDownload *CodecDownload;

} // namespace qv
