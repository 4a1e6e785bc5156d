// Makes small media files from nothing but code, so that tests and the packaged intro never
// depend on downloaded samples:
//   velmora_media_maker wav  OUT SECONDS RATE CHANNELS   16-bit PCM sine at 440 Hz, amplitude 0.5
//   velmora_media_maker ogg  OUT SECONDS RATE CHANNELS   Ogg Vorbis of the same sine
//   velmora_media_maker mp3  OUT FRAMES                  MPEG-1 Layer III, 44.1 kHz mono, silent
//   velmora_media_maker film OUT FRAMES FPS WIDTH HEIGHT Ogg Theora with a Vorbis sine track;
//       frame n is filled with luma 16 + (n * 8) % 220 and carries a bright square that moves
//       one block to the right per frame, so a decoder can tell the frames apart.
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double PI = 3.14159265358979323846;

float sine(int64_t frame, int rate) {
    return 0.5f * float(std::sin(2 * PI * 440.0 * frame / rate));
}

bool write_file(const std::string &path, const std::vector<uint8_t> &bytes) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

void put_le(std::vector<uint8_t> &out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

int make_wav(const std::string &path, double seconds, int rate, int channels) {
    int64_t frames = int64_t(seconds * rate);
    uint32_t data = uint32_t(frames * channels * 2);
    std::vector<uint8_t> out;
    for (char c : std::string("RIFF")) out.push_back(uint8_t(c));
    put_le(out, 36 + data, 4);
    for (char c : std::string("WAVEfmt ")) out.push_back(uint8_t(c));
    put_le(out, 16, 4);
    put_le(out, 1, 2);
    put_le(out, uint32_t(channels), 2);
    put_le(out, uint32_t(rate), 4);
    put_le(out, uint32_t(rate * channels * 2), 4);
    put_le(out, uint32_t(channels * 2), 2);
    put_le(out, 16, 2);
    for (char c : std::string("data")) out.push_back(uint8_t(c));
    put_le(out, data, 4);
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            put_le(out, uint32_t(uint16_t(int16_t(std::lround(sine(i, rate) * 32767)))), 2);
    return write_file(path, out) ? 0 : 1;
}

void append_page(std::vector<uint8_t> &out, const ogg_page &page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// A Vorbis encoder writing into its own logical Ogg stream.
struct VorbisTrack {
    vorbis_info vi;
    vorbis_comment vc;
    vorbis_dsp_state vd;
    vorbis_block vb;
    ogg_stream_state os;
    int rate;
    int channels;

    bool init(int rate_, int channels_, int serial) {
        rate = rate_;
        channels = channels_;
        vorbis_info_init(&vi);
        if (vorbis_encode_init_vbr(&vi, channels, rate, 0.3f) != 0) return false;
        vorbis_comment_init(&vc);
        vorbis_analysis_init(&vd, &vi);
        vorbis_block_init(&vd, &vb);
        ogg_stream_init(&os, serial);
        return true;
    }
    // The first header goes on a page of its own; the other two follow later.
    void headers(ogg_packet *first, ogg_packet *comment, ogg_packet *code) {
        vorbis_analysis_headerout(&vd, &vc, first, comment, code);
    }
    void submit(int64_t start, int frames) {
        if (frames == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float **buffer = vorbis_analysis_buffer(&vd, frames);
            for (int i = 0; i < frames; ++i)
                for (int c = 0; c < channels; ++c) buffer[c][i] = sine(start + i, rate);
            vorbis_analysis_wrote(&vd, frames);
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) ogg_stream_packetin(&os, &op);
        }
    }
    void clear() {
        ogg_stream_clear(&os);
        vorbis_block_clear(&vb);
        vorbis_dsp_clear(&vd);
        vorbis_comment_clear(&vc);
        vorbis_info_clear(&vi);
    }
};

int make_ogg(const std::string &path, double seconds, int rate, int channels) {
    VorbisTrack track;
    if (!track.init(rate, channels, 1)) return 1;
    ogg_packet h, hc, hcode;
    track.headers(&h, &hc, &hcode);
    std::vector<uint8_t> out;
    ogg_page page;
    ogg_stream_packetin(&track.os, &h);
    while (ogg_stream_flush(&track.os, &page)) append_page(out, page);
    ogg_stream_packetin(&track.os, &hc);
    ogg_stream_packetin(&track.os, &hcode);
    while (ogg_stream_flush(&track.os, &page)) append_page(out, page);
    int64_t frames = int64_t(seconds * rate);
    for (int64_t done = 0; done < frames;) {
        int n = int(std::min<int64_t>(1024, frames - done));
        track.submit(done, n);
        done += n;
        while (ogg_stream_pageout(&track.os, &page)) append_page(out, page);
    }
    track.submit(frames, 0);
    while (ogg_stream_flush(&track.os, &page)) append_page(out, page);
    track.clear();
    return write_file(path, out) ? 0 : 1;
}

// Frames of silence: a valid header (MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, mono, no CRC)
// and side information of zeros, which decodes to 1152 zero samples per frame.
int make_mp3(const std::string &path, int frames) {
    std::vector<uint8_t> out;
    for (int i = 0; i < frames; ++i) {
        const uint8_t header[4] = {0xFF, 0xFB, 0x90, 0xC0};
        out.insert(out.end(), header, header + 4);
        out.insert(out.end(), 417 - 4, 0);
    }
    return write_file(path, out) ? 0 : 1;
}

int make_film(const std::string &path, int frames, int fps, int width, int height) {
    th_info ti;
    th_info_init(&ti);
    ti.frame_width = uint32_t((width + 15) & ~15);
    ti.frame_height = uint32_t((height + 15) & ~15);
    ti.pic_width = uint32_t(width);
    ti.pic_height = uint32_t(height);
    ti.pic_x = ti.pic_y = 0;
    ti.fps_numerator = uint32_t(fps);
    ti.fps_denominator = 1;
    ti.aspect_numerator = ti.aspect_denominator = 1;
    ti.colorspace = TH_CS_UNSPECIFIED;
    ti.pixel_fmt = TH_PF_420;
    ti.quality = 48;
    ti.target_bitrate = 0;
    ti.keyframe_granule_shift = 4;
    th_enc_ctx *enc = th_encode_alloc(&ti);
    if (!enc) return 1;
    th_comment tc;
    th_comment_init(&tc);
    ogg_stream_state vs;
    ogg_stream_init(&vs, 2);

    VorbisTrack audio;
    if (!audio.init(22050, 1, 3)) return 1;

    std::vector<uint8_t> out;
    ogg_page page;
    ogg_packet op;
    // Both first headers lead, each on its own page: Theora's, then Vorbis's.
    if (th_encode_flushheader(enc, &tc, &op) <= 0) return 1;
    ogg_stream_packetin(&vs, &op);
    if (ogg_stream_pageout(&vs, &page) != 1) return 1;
    append_page(out, page);
    ogg_packet h, hc, hcode;
    audio.headers(&h, &hc, &hcode);
    ogg_stream_packetin(&audio.os, &h);
    if (ogg_stream_pageout(&audio.os, &page) != 1) return 1;
    append_page(out, page);
    while (th_encode_flushheader(enc, &tc, &op) > 0) ogg_stream_packetin(&vs, &op);
    ogg_stream_packetin(&audio.os, &hc);
    ogg_stream_packetin(&audio.os, &hcode);
    while (ogg_stream_flush(&vs, &page)) append_page(out, page);
    while (ogg_stream_flush(&audio.os, &page)) append_page(out, page);

    int cw = int(ti.frame_width) / 2, ch = int(ti.frame_height) / 2;
    std::vector<uint8_t> y(ti.frame_width * ti.frame_height), u(size_t(cw * ch)),
        v(size_t(cw * ch));
    int64_t audio_frames = int64_t(frames) * audio.rate / fps;
    int64_t audio_done = 0;
    for (int n = 0; n < frames; ++n) {
        std::memset(y.data(), 16 + (n * 8) % 220, y.size());
        std::memset(u.data(), 128, u.size());
        std::memset(v.data(), 128, v.size());
        int block = 8;
        int bx = (n * block) % std::max(block, width - block);
        for (int row = 0; row < block && row < height; ++row)
            std::memset(&y[size_t(row) * ti.frame_width + bx], 235, size_t(block));
        th_ycbcr_buffer buf;
        buf[0] = {int(ti.frame_width), int(ti.frame_height), int(ti.frame_width), y.data()};
        buf[1] = {cw, ch, cw, u.data()};
        buf[2] = {cw, ch, cw, v.data()};
        if (th_encode_ycbcr_in(enc, buf) != 0) return 1;
        while (th_encode_packetout(enc, n == frames - 1, &op) > 0) ogg_stream_packetin(&vs, &op);
        // The sound for this frame's span, so both streams advance together.
        int64_t until = int64_t(n + 1) * audio.rate / fps;
        if (until > audio_done) {
            audio.submit(audio_done, int(until - audio_done));
            audio_done = until;
        }
        if (n == frames - 1) audio.submit(audio_done, 0);
        // Pages in time order: always the stream that is further behind.
        for (;;) {
            bool last = n == frames - 1;
            ogg_page vp, ap;
            int have_v = last ? ogg_stream_flush(&vs, &vp) : ogg_stream_pageout(&vs, &vp);
            if (have_v) append_page(out, vp);
            int have_a =
                last ? ogg_stream_flush(&audio.os, &ap) : ogg_stream_pageout(&audio.os, &ap);
            if (have_a) append_page(out, ap);
            if (!have_v && !have_a) break;
        }
    }
    (void)audio_frames;
    th_encode_free(enc);
    th_comment_clear(&tc);
    th_info_clear(&ti);
    ogg_stream_clear(&vs);
    audio.clear();
    return write_file(path, out) ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s wav|ogg|mp3|film OUT ...\n", argv[0]);
        return 2;
    }
    std::string kind = argv[1], out = argv[2];
    auto arg = [&](int i, double fallback) { return argc > i ? std::atof(argv[i]) : fallback; };
    int rc = 2;
    if (kind == "wav") rc = make_wav(out, arg(3, 0.5), int(arg(4, 22050)), int(arg(5, 1)));
    if (kind == "ogg") rc = make_ogg(out, arg(3, 1.0), int(arg(4, 44100)), int(arg(5, 2)));
    if (kind == "mp3") rc = make_mp3(out, int(arg(3, 100)));
    if (kind == "film")
        rc = make_film(out, int(arg(3, 24)), int(arg(4, 12)), int(arg(5, 64)), int(arg(6, 48)));
    if (rc != 0) std::fprintf(stderr, "could not make %s\n", out.c_str());
    return rc;
}
