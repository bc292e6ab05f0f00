// The Theora encoder and decoder against bare libtheora on the same frames, and each image
// converter's time per frame as a share of one encode of that size. Each figure stands
// beside its baseline measured in the same run; runs alternate and the ratio is the median
// of the per-pair ratios.
//
// bench_videocodec

#include "benchtiming.h"
#include "veskbuffer.h"
#include "veskimageconverter.h"
#include "veskimagetype.h"
#include "veskvideocodec.h"

#include <theora/theoradec.h>
#include <theora/theoraenc.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Number of frames in one timed round; every per-frame figure divides a round's time by this.
const int frameCount = benchSize<int>(30, 2);
// The same quality goes to our encoder and to the bare libtheora encoder, so both aim at the same
// rate.
const int quality = 48;

using Bytes = std::vector<unsigned char>;

// A moving picture: diagonal colour gradients sliding by 4 pixels a frame, over a 16-pixel
// checkerboard in red. Textured adds grain of up to +-24 per sample, as a camera's sensor
// does; the smooth picture is the cheapest to decode.
Bytes rgbFrame(int width, int height, int frame, bool textured)
{
    // The noise seed depends on the frame, so the grain changes from one frame to the next instead
    // of staying fixed.
    quint32 grain = 12345u + quint32(frame);
    Bytes picture(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char *pixel = picture.data() + (size_t(y) * width + x) * 4;
            // The first channel's gradient moves 4 pixels per frame because frame * 4 is added to
            // x.
            pixel[0] = static_cast<unsigned char>((x + frame * 4) * 255 / width);
            pixel[1] = static_cast<unsigned char>((y + x / 2) * 255 / (height + width / 2));
            pixel[2] = static_cast<unsigned char>(((x / 16 + y / 16 + frame) % 2) ? 200 : 60);
            pixel[3] = 255;
            if (!textured)
                continue;
            for (int channel = 0; channel < 3; ++channel) {
                // One linear congruential step. grain >> 24 gives 0..255, % 49 gives 0..48, and
                // subtracting 24 gives -24..+24; the clamp keeps the result in a byte.
                grain = grain * 1664525u + 1013904223u;
                const int noisy = pixel[channel] + int(grain >> 24) % 49 - 24;
                pixel[channel] = static_cast<unsigned char>(std::clamp(noisy, 0, 255));
            }
        }
    }
    return picture;
}

// The VeskBuffer points into the vector's own storage, so the vector must stay alive and must not
// be resized while the buffer is in use.
VeskBuffer wrap(Bytes &bytes)
{
    return VeskBuffer(long(bytes.size()), bytes.data(), false);
}

// Frame and picture sizes are equal, with 4:2:0 chroma at 15 fps; both sizes used below, 352x288
// and 640x480, are multiples of 16, as libtheora requires of frame_width and frame_height.
th_info theoraInfo(int width, int height, int q)
{
    th_info info;
    th_info_init(&info);
    info.frame_width = width;
    info.frame_height = height;
    info.pic_width = width;
    info.pic_height = height;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = TH_PF_420;
    info.quality = q;
    info.fps_numerator = 15;
    info.fps_denominator = 1;
    return info;
}

// Describes an I420 block as three planes given as width, height, stride and data. For 352x288,
// luma is 101,376 bytes, U starts at 101,376, V at 126,720, and the total is 152,064, which is
// width * height * 3 / 2.
th_ycbcr_buffer *planesOf(Bytes &yuv, int width, int height, th_ycbcr_buffer &planes)
{
    const size_t luma = size_t(width) * height;
    planes[0] = {width, height, width, yuv.data()};
    planes[1] = {width / 2, height / 2, width / 2, yuv.data() + luma};
    planes[2] = {width / 2, height / 2, width / 2, yuv.data() + luma + luma / 4};
    return &planes;
}

// A bare decoder context, its headers made by a local encoder as the real decoder does.
th_dec_ctx *bareDecoder(int width, int height)
{
    th_info encoderInfo = theoraInfo(width, height, 40);
    th_enc_ctx *headers = th_encode_alloc(&encoderInfo);
    th_info_clear(&encoderInfo);
    th_info info;
    th_info_init(&info);
    th_comment comment;
    th_comment_init(&comment);
    th_setup_info *setup = nullptr;
    // A Theora stream begins with three header packets (info, comment, setup); passing each to
    // th_decode_headerin fills info and setup for th_decode_alloc.
    for (int i = 0; i < 3; ++i) {
        ogg_packet packet;
        th_encode_flushheader(headers, &comment, &packet);
        th_decode_headerin(&info, &comment, &setup, &packet);
    }
    th_dec_ctx *decoder = th_decode_alloc(&info, setup);
    // libtheora allows the setup to be freed once th_decode_alloc has returned, and the decoder
    // keeps working without it.
    th_setup_free(setup);
    th_info_clear(&info);
    th_comment_clear(&comment);
    th_encode_free(headers);
    return decoder;
}

// Alternates the two, rounds times; the median of the per-pair ratios and the last times.
struct Pair
{
    // Median of the per-round ratios of ours to base.
    double ratio;
    // Our function's time in the final round only, not a median.
    double ms;
    // The baseline's time in the final round only.
    double baseMs;
};

// Each round times ours and then base back to back and records ours / base; the ratios are sorted
// and the middle one is returned.
Pair alternate(int rounds, const std::function<void()> &ours, const std::function<void()> &base)
{
    std::vector<double> ratios;
    double ms = 0;
    double baseMs = 0;
    for (int round = 0; round < benchSize(rounds, 1); ++round) {
        QElapsedTimer timer;
        timer.start();
        ours();
        ms = timer.nsecsElapsed() / 1e6;
        timer.restart();
        base();
        baseMs = timer.nsecsElapsed() / 1e6;
        ratios.push_back(ms / baseMs);
    }
    std::sort(ratios.begin(), ratios.end());
    return {ratios[ratios.size() / 2], ms, baseMs};
}

void row(const QByteArray &what, int width, int height, const Pair &pair, const char *baseline, double target)
{
    // Both times are per frame, dividing the round's total by frameCount; the goal column reads
    // yes when the ratio is at most target.
    std::printf("| %-30s | %3d x %3d | %9.3f | %9.3f | %6.3f | %-5s | %s |\n", what.constData(), width, height,
                pair.ms / frameCount, pair.baseMs / frameCount, pair.ratio, pair.ratio <= target ? "yes" : "NO",
                baseline);
}

void benchSize(int width, int height, bool textured)
{
    const QByteArray content = textured ? " textured" : " smooth";
    std::vector<Bytes> rgb;
    std::vector<Bytes> yuv;
    // Converts each frame to I420 before any timing, so the bare encoder gets the same pictures
    // with no conversion cost, while our encoder's time includes its own RGB32 input handling.
    std::unique_ptr<VeskImageConverter> toYuv(
        VeskImageConverterFactory::getImageConverter(ImageType::RGB32, ImageType::I420));
    for (int frame = 0; frame < frameCount; ++frame) {
        rgb.push_back(rgbFrame(width, height, frame, textured));
        yuv.emplace_back(size_t(width) * height * 3 / 2);
        VeskBuffer in = wrap(rgb.back());
        VeskBuffer out = wrap(yuv.back());
        toYuv->convert(width, height, &in, &out, -1, -1);
    }

    // Encoders: fresh ones each round, so both start from a key frame.
    std::vector<Bytes> packets(frameCount);
    // Scratch packet buffer of width * height * 4 bytes, shared by both encoders as their output.
    Bytes out(size_t(width) * height * 4);
    const Pair encode = alternate(
        7,
        [&] {
            std::unique_ptr<VeskVideoEncoder> encoder(VeskVideoEncoderFactory::getVideoEncoder(VideoCodecs::Theora));
            encoder->init(width, height, quality);
            for (int frame = 0; frame < frameCount; ++frame) {
                VeskBuffer in = wrap(rgb[frame]);
                VeskBuffer packet = wrap(out);
                const int written = encoder->encode(&in, &packet);
                // A negative count from encode is stored as an empty packet. The packets left by
                // our encoder's final round are the ones both decoders are fed.
                packets[frame].assign(out.begin(), out.begin() + std::max(written, 0));
            }
        },
        [&] {
            th_info info = theoraInfo(width, height, quality);
            th_enc_ctx *encoder = th_encode_alloc(&info);
            th_info_clear(&info);
            for (int frame = 0; frame < frameCount; ++frame) {
                th_ycbcr_buffer planes;
                th_encode_ycbcr_in(encoder, *planesOf(yuv[frame], width, height, planes));
                ogg_packet packet;
                // Only calls that produce a packet copy anything, and the copy goes into the same
                // scratch buffer our encoder writes to.
                if (th_encode_packetout(encoder, 0, &packet) > 0)
                    std::memcpy(out.data(), packet.packet, size_t(packet.bytes));
            }
            th_encode_free(encoder);
        });
    row("encode (RGB32 in)," + content, width, height, encode, "th_encode_ycbcr_in + packetout on I420", 1.25);

    // Receives our decoder's RGB32 output, frame after frame, in the same memory.
    Bytes picture(size_t(width) * height * 4);
    const Pair decode = alternate(
        7,
        [&] {
            std::unique_ptr<VeskVideoDecoder> decoder(VeskVideoDecoderFactory::getVideoDecoder(VideoCodecs::Theora));
            decoder->init(width, height);
            for (Bytes &packet : packets) {
                VeskBuffer in = wrap(packet);
                VeskBuffer target = wrap(picture);
                decoder->decode(&in, &target);
            }
        },
        [&] {
            // The bare decoder is built inside the timed function, header round trip included,
            // just as our decoder's init is timed in the other function.
            th_dec_ctx *decoder = bareDecoder(width, height);
            for (Bytes &packet : packets) {
                ogg_packet op {};
                op.packet = packet.data();
                op.bytes = long(packet.size());
                // th_decode_packetin returns 0 only when a new frame was decoded; duplicate frames
                // and errors skip the ycbcr_out call.
                if (th_decode_packetin(decoder, &op, nullptr) == 0) {
                    th_ycbcr_buffer planes;
                    th_decode_ycbcr_out(decoder, planes);
                }
            }
            th_decode_free(decoder);
        });
    row("decode (RGB32 out)," + content, width, height, decode, "th_decode_packetin + ycbcr_out", 1.25);

    // Converters are measured once per size, in the smooth pass only.
    if (textured)
        return;
    // Converters, per frame, against one encode of that size (the bare encoder's time).
    const double encodeMs = encode.baseMs;
    struct ConverterCase
    {
        const char *name;
        int from;
        int to;
        size_t inBytes;
        // Target width and height; -1 is used as in the earlier RGB32 to I420 call, and the
        // scaling case asks for half of each.
        int outWidth;
        int outHeight;
    };
    // The JPEG input is the first smooth frame saved at quality 85 through a QImage that wraps the
    // frame's bytes without copying them.
    QImage jpegSource(rgb[0].data(), width, height, width * 4, QImage::Format_RGB32);
    QByteArray jpegBytes;
    QBuffer jpegBuffer(&jpegBytes);
    jpegBuffer.open(QIODevice::WriteOnly);
    jpegSource.save(&jpegBuffer, "JPEG", 85);
    const size_t pixels = size_t(width) * height;
    const ConverterCase cases[] = {{"RGB32 to I420", 0, 5, pixels * 4, -1, -1},
                                   {"I420 to RGB32", 5, 0, pixels * 3 / 2, -1, -1},
                                   {"YV12 to RGB32", 11, 0, pixels * 3 / 2, -1, -1},
                                   {"YUYV to RGB32", 6, 0, pixels * 2, -1, -1},
                                   {"RGB24 to RGB32", 1, 0, pixels * 3, -1, -1},
                                   {"RGB32 to RGB24", 0, 1, pixels * 4, -1, -1},
                                   {"RGB32 scaled to half", 0, 0, pixels * 4, width / 2, height / 2},
                                   {"JPEG to RGB32", 3, 0, size_t(jpegBytes.size()), width, height}};
    for (const ConverterCase &c : cases) {
        std::unique_ptr<VeskImageConverter> converter(VeskImageConverterFactory::getImageConverter(c.from, c.to));
        // The case whose source id is 3, the JPEG one, decodes the saved bytes; every other case
        // gets inBytes bytes of value 128.
        Bytes in = c.from == 3 ? Bytes(jpegBytes.begin(), jpegBytes.end()) : Bytes(c.inBytes, 128);
        // Large enough for full-size RGB32 output, the largest result of any case.
        Bytes target(pixels * 4);
        std::vector<double> times;
        for (int round = 0; round < 7; ++round) {
            QElapsedTimer timer;
            timer.start();
            for (int frame = 0; frame < frameCount; ++frame) {
                VeskBuffer inBuffer = wrap(in);
                VeskBuffer outBuffer = wrap(target);
                converter->convert(width, height, &inBuffer, &outBuffer, c.outWidth, c.outHeight);
            }
            times.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::sort(times.begin(), times.end());
        // Median converter time over 7 rounds of frameCount frames, divided by encodeMs; row
        // divides both times by frameCount again.
        const Pair pair {times[times.size() / 2] / encodeMs, times[times.size() / 2], encodeMs};
        // The goal is for a conversion to cost at most a tenth of one encode of the same size.
        row(QByteArray(c.name), width, height, pair, "one bare encode", 0.1);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    std::printf("%d frames per run, quality %d; times are ms per frame\n\n", frameCount, quality);
    std::printf("| %-30s | %9s | %9s | %9s | %6s | %-5s | %s |\n", "operation", "size", "ms", "base ms", "ratio",
                "goal", "baseline");
    std::printf("|--------------------------------|-----------|-----------|-----------|--------|-------|------|\n");
    // Both sizes run smooth first and then textured, and only the smooth pass adds the converter
    // rows.
    for (const bool textured : {false, true}) {
        benchSize(352, 288, textured);
        benchSize(640, 480, textured);
    }
    return 0;
}
