#include "veskvideotheoraframe.h"

#include "veskvideotheora_p.h"

VeskVideoTheoraFrame::VeskVideoTheoraFrame(int width, int height)
    : width(width)
    , height(height)
    , frameWidth((width + 15) & ~15)
    , frameHeight((height + 15) & ~15)
    , pictureX(((frameWidth - width) / 2) & ~1)
    , pictureY(((frameHeight - height) / 2) & ~1)
{ }

void vesk_fillTheoraInfo(th_info *info, const VeskVideoTheoraFrame &frame, int quality)
{
    th_info_init(info);
    info->frame_width = frame.frameWidth;
    info->frame_height = frame.frameHeight;
    info->pic_width = frame.width;
    info->pic_height = frame.height;
    info->pic_x = frame.pictureX;
    info->pic_y = frame.pictureY;
    info->colorspace = TH_CS_UNSPECIFIED;
    info->pixel_fmt = TH_PF_420;
    info->quality = quality;
    // The decoder refuses a header without a frame rate. Only data packets travel, so the
    // rate is the same on both sides and tells the peer nothing.
    info->fps_numerator = 15;
    info->fps_denominator = 1;
}
