/*
 * Turns generated samples and pictures into Ogg bytes held in memory, and writes such bytes to
 * disk. Vorbis work goes through one helper: samples pulled from a callback become packets,
 * packets queue in that track's Ogg stream, and finished pages are appended to the caller's
 * buffer. The film encoder runs the same helper beside a Theora encoder, advancing both frame by
 * frame. Headers must go in before any data, and a stream must be told of its end before the final
 * flush.
 */
#include "ogg_writer.h"

#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>

namespace velmora::media {

namespace {

// libogg lends the page's memory only until the stream is next used, so the bytes are copied at
// once.
void append_page(std::vector<uint8_t> &out, const ogg_page &page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// A Vorbis encoder writing into its own logical Ogg stream.
struct VorbisTrack {
    // libvorbis links these structures by pointer (`vd` to `vi`, `vb` to `vd`), so a track must
    // not be copied or moved after `init`.
    vorbis_info vi;
    vorbis_comment vc;
    vorbis_dsp_state vd;
    vorbis_block vb;
    ogg_stream_state os;
    int rate = 0;
    int channels = 0;
    // Borrowed, not owned: the source must outlive every `submit`.
    const SoundSource *sound = nullptr;

    bool init(int rate_, int channels_, float quality, int serial, const SoundSource &source) {
        rate = rate_;
        channels = channels_;
        sound = &source;
        vorbis_info_init(&vi);
        if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
            // A refused setup cleans up after itself, so `clear` is only for a track whose `init`
            // returned true.
            vorbis_info_clear(&vi);
            return false;
        }
        vorbis_comment_init(&vc);
        vorbis_analysis_init(&vd, &vi);
        vorbis_block_init(&vd, &vb);
        ogg_stream_init(&os, serial);
        return true;
    }
    // The first header goes on a page of its own; the other two follow later.
    void headers(ogg_packet *first, ogg_packet *comment, ogg_packet *code) {
        // The packets point into memory owned by `vd`; queue them before `clear`.
        vorbis_analysis_headerout(&vd, &vc, first, comment, code);
    }
    // `frames` 0 ends the stream.
    void submit(int64_t start, int frames) {
        if (frames == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float **buffer = vorbis_analysis_buffer(&vd, frames);
            for (int i = 0; i < frames; ++i)
                for (int c = 0; c < channels; ++c) buffer[c][i] = (*sound)(start + i, c);
            vorbis_analysis_wrote(&vd, frames);
        }
        // The encoder needs look-ahead, so one call may yield no block or several. Draining here
        // leaves each finished packet in `os`, ready for the caller to page out.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) ogg_stream_packetin(&os, &op);
        }
    }
    void clear() {
        // Reverse order of `init`: the block and the analysis state refer to `vi`, which therefore
        // goes last.
        ogg_stream_clear(&os);
        vorbis_block_clear(&vb);
        vorbis_dsp_clear(&vd);
        vorbis_comment_clear(&vc);
        vorbis_info_clear(&vi);
    }
};

}  // namespace

bool encode_ogg_vorbis(int rate, int channels, int64_t frames, const SoundSource &sound,
                       std::vector<uint8_t> &out) {
    VorbisTrack track;
    if (!track.init(rate, channels, 0.3f, 1, sound)) return false;
    ogg_packet h, hc, hcode;
    track.headers(&h, &hc, &hcode);
    ogg_page page;
    ogg_stream_packetin(&track.os, &h);
    while (ogg_stream_flush(&track.os, &page)) append_page(out, page);
    ogg_stream_packetin(&track.os, &hc);
    ogg_stream_packetin(&track.os, &hcode);
    while (ogg_stream_flush(&track.os, &page)) append_page(out, page);
    // 2500 frames go in as 1024, 1024 and 452. With none, the loop is skipped and the stream holds
    // headers and its end alone.
    for (int64_t done = 0; done < frames;) {
        const int n = int(std::min<int64_t>(1024, frames - done));
        track.submit(done, n);
        done += n;
        while (ogg_stream_pageout(&track.os, &page)) append_page(out, page);
    }
    track.submit(frames, 0);
    while (ogg_stream_flush(&track.os, &page)) append_page(out, page);
    track.clear();
    return true;
}

bool encode_ogg_film(const FilmFormat &format, const FrameDrawer &draw, const SoundSource &sound,
                     std::vector<uint8_t> &out) {
    th_info ti;
    th_info_init(&ti);
    // Theora codes whole 16-pixel blocks, so sizes round up: a height of 50 gives a 64-high frame
    // with a 50-high picture.
    ti.frame_width = uint32_t((format.width + 15) & ~15);
    ti.frame_height = uint32_t((format.height + 15) & ~15);
    ti.pic_width = uint32_t(format.width);
    ti.pic_height = uint32_t(format.height);
    ti.pic_x = ti.pic_y = 0;
    ti.fps_numerator = uint32_t(format.fps);
    ti.fps_denominator = 1;
    ti.aspect_numerator = ti.aspect_denominator = 1;
    ti.colorspace = TH_CS_UNSPECIFIED;
    ti.pixel_fmt = TH_PF_420;
    ti.quality = format.theora_quality;
    // Zero leaves rate control to `quality`.
    ti.target_bitrate = 0;
    ti.keyframe_granule_shift = 4;
    th_enc_ctx *enc = th_encode_alloc(&ti);
    if (!enc) return false;
    th_comment tc;
    th_comment_init(&tc);
    ogg_stream_state vs;
    // Serials 2 and 3 keep the two streams apart within one file.
    ogg_stream_init(&vs, 2);

    VorbisTrack audio;
    bool ok = audio.init(format.audio_rate, format.audio_channels, format.vorbis_quality, 3, sound);
    // Every later exit goes through here. `ok` keeps `clear` away from a track that never started.
    auto finish = [&](bool result) {
        th_encode_free(enc);
        th_comment_clear(&tc);
        th_info_clear(&ti);
        ogg_stream_clear(&vs);
        if (ok) audio.clear();
        return result;
    };
    if (!ok) return finish(false);

    ogg_page page;
    ogg_packet op;
    // Both first headers lead, each on its own page: Theora's, then Vorbis's.
    if (th_encode_flushheader(enc, &tc, &op) <= 0) return finish(false);
    ogg_stream_packetin(&vs, &op);
    // libogg releases a stream's first packet as a page at once, so no flush is needed.
    if (ogg_stream_pageout(&vs, &page) != 1) return finish(false);
    append_page(out, page);
    ogg_packet h, hc, hcode;
    audio.headers(&h, &hc, &hcode);
    ogg_stream_packetin(&audio.os, &h);
    if (ogg_stream_pageout(&audio.os, &page) != 1) return finish(false);
    append_page(out, page);
    while (th_encode_flushheader(enc, &tc, &op) > 0) ogg_stream_packetin(&vs, &op);
    ogg_stream_packetin(&audio.os, &hc);
    ogg_stream_packetin(&audio.os, &hcode);
    while (ogg_stream_flush(&vs, &page)) append_page(out, page);
    while (ogg_stream_flush(&audio.os, &page)) append_page(out, page);

    YuvFrame frame;
    frame.width = int(ti.frame_width);
    frame.height = int(ti.frame_height);
    const int cw = frame.width / 2, ch = frame.height / 2;
    frame.y.resize(size_t(frame.width) * size_t(frame.height));
    frame.u.resize(size_t(cw) * size_t(ch));
    frame.v.resize(size_t(cw) * size_t(ch));
    int64_t audio_done = 0;
    for (int n = 0; n < format.frames; ++n) {
        draw(n, frame);
        th_ycbcr_buffer buf;
        buf[0] = {frame.width, frame.height, frame.width, frame.y.data()};
        buf[1] = {cw, ch, cw, frame.u.data()};
        buf[2] = {cw, ch, cw, frame.v.data()};
        if (th_encode_ycbcr_in(enc, buf) != 0) return finish(false);
        const bool last = n == format.frames - 1;
        while (th_encode_packetout(enc, last, &op) > 0) ogg_stream_packetin(&vs, &op);
        // The sound for this frame's span, so both streams advance together.
        const int64_t until = int64_t(n + 1) * audio.rate / format.fps;
        // Computed from the stream's start, so rounding never builds up: at 22050 Hz and 12 fps
        // the first frame gets 1837 samples, the second 1838. The test also matters because
        // submitting 0 would end the track early.
        if (until > audio_done) {
            audio.submit(audio_done, int(until - audio_done));
            audio_done = until;
        }
        if (last) audio.submit(audio_done, 0);
        // Pages in time order: always the stream that is further behind.
        for (;;) {
            ogg_page vp, ap;
            // Each round takes at most one page per stream, video first, until neither has any.
            // Partly filled pages wait for more packets, except after the last frame, when they
            // are flushed.
            const int have_v = last ? ogg_stream_flush(&vs, &vp) : ogg_stream_pageout(&vs, &vp);
            if (have_v) append_page(out, vp);
            const int have_a =
                last ? ogg_stream_flush(&audio.os, &ap) : ogg_stream_pageout(&audio.os, &ap);
            if (have_a) append_page(out, ap);
            if (!have_v && !have_a) break;
        }
    }
    return finish(true);
}

bool write_file(const std::string &path, const std::vector<uint8_t> &bytes) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing comes first so that it happens even after a short write; it can also report buffered
    // data that failed to reach the disk.
    return std::fclose(f) == 0 && ok;
}

}  // namespace velmora::media
