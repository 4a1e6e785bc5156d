/*
 * Splits an Ogg file held in memory into packets, picks out one Theora and at most one Vorbis
 * stream, and turns pictures into RGBA on demand. Loading runs demux first, then tries each stream
 * in file order: the Theora packets are kept still compressed, while the sound is decoded in full.
 * A Decoder parses the stored headers again for a context of its own and then takes one data
 * packet per call. It shares ownership of the film and only reads it, so several decoders can work
 * through one film, each at its own position.
 */
#include "engine/audio/video_stream_theora.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "engine/audio/audio_stream_wav.h"
#include "engine/io/paths.h"

namespace engine {

namespace {

using Packet = VideoStreamTheora::Packet;

// Borrows the bytes of `p` without copying, so the Packet must outlive the returned value. The
// const_cast is there because libogg's field is not const; the decoders only read through it.
ogg_packet as_ogg(const Packet &p) {
    ogg_packet op{};
    op.packet = const_cast<unsigned char *>(p.data.data());
    op.bytes = long(p.data.size());
    op.b_o_s = p.bos ? 1 : 0;
    op.e_o_s = p.eos ? 1 : 0;
    op.granulepos = p.granulepos;
    op.packetno = p.packetno;
    return op;
}

// Every logical stream's packets, in order, by serial number.
bool demux(const std::vector<uint8_t> &bytes, std::map<int, std::vector<Packet>> &streams,
           std::vector<int> &order) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    std::map<int, ogg_stream_state> states;
    // The whole file goes in as one block, so the loop below never has to feed more data. Empty
    // input gives no pages and still returns true; load_bytes then reports that there is no video
    // stream.
    char *buffer = ogg_sync_buffer(&sync, long(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), buffer);
    ogg_sync_wrote(&sync, long(bytes.size()));
    ogg_page page;
    bool ok = true;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        int serial = ogg_page_serialno(&page);
        auto it = states.find(serial);
        if (it == states.end()) {
            if (!ogg_page_bos(&page)) continue;  // a stream that never began
            it = states.emplace(serial, ogg_stream_state{}).first;
            ogg_stream_init(&it->second, serial);
            // The maps sort by serial number, which says nothing about position in the file. This
            // list keeps the order in which streams began, and load_bytes chooses by it.
            order.push_back(serial);
        }
        if (ogg_stream_pagein(&it->second, &page) != 0) {
            ok = false;
            break;
        }
        ogg_packet op;
        int r;
        // One page can complete several packets or none. A packet that continues on a later page
        // stays inside the stream state until that page is fed in.
        while ((r = ogg_stream_packetout(&it->second, &op)) != 0) {
            if (r < 0) continue;  // a gap: the decoder copes with the missing packet
            Packet p;
            // libogg's pointer refers to the stream's own buffer, which later calls reuse, so the
            // bytes must be copied now.
            p.data.assign(op.packet, op.packet + op.bytes);
            p.granulepos = op.granulepos;
            p.packetno = op.packetno;
            p.bos = op.b_o_s != 0;
            p.eos = op.e_o_s != 0;
            streams[serial].push_back(std::move(p));
        }
    }
    // A failed page only breaks out of the loop, so the libogg states are released here on success
    // and on failure alike.
    for (auto &[serial, state] : states) ogg_stream_clear(&state);
    ogg_sync_clear(&sync);
    return ok;
}

// Decodes a Vorbis stream's packets into stereo frames; null when it is not Vorbis.
std::shared_ptr<AudioStream> decode_vorbis(const std::vector<Packet> &packets) {
    vorbis_info vi;
    vorbis_comment vc;
    vorbis_info_init(&vi);
    vorbis_comment_init(&vc);
    size_t i = 0;
    // `i` counts the accepted headers and then serves as the index of the first audio packet. A
    // stream of another codec fails on its first packet, leaving `i` at 0 and the result null.
    for (; i < 3 && i < packets.size(); ++i) {
        ogg_packet op = as_ogg(packets[i]);
        if (vorbis_synthesis_headerin(&vi, &vc, &op) != 0) break;
    }
    std::shared_ptr<AudioStream> stream;
    if (i == 3 && vi.channels > 0 && vi.rate > 0) {
        vorbis_dsp_state vd;
        vorbis_block vb;
        vorbis_synthesis_init(&vd, &vi);
        vorbis_block_init(&vd, &vb);
        std::vector<float> stereo;
        for (; i < packets.size(); ++i) {
            ogg_packet op = as_ogg(packets[i]);
            // A packet that does not decode adds nothing, and the loop goes on with the next. The
            // first audio packet gives no samples either, because Vorbis overlaps each block with
            // the one before.
            if (vorbis_synthesis(&vb, &op) == 0) vorbis_synthesis_blockin(&vd, &vb);
            float **pcm = nullptr;
            int n;
            while ((n = vorbis_synthesis_pcmout(&vd, &pcm)) > 0) {
                for (int f = 0; f < n; ++f) {
                    float l = pcm[0][f];
                    // Mono is copied to both sides: a sample of 0.5 is stored as 0.5, 0.5.
                    float r = vi.channels > 1 ? pcm[1][f] : l;
                    stereo.push_back(l);
                    stereo.push_back(r);
                }
                // Marks the samples as consumed; without it vorbis_synthesis_pcmout would offer
                // the same ones again and the loop would not end.
                vorbis_synthesis_read(&vd, n);
            }
        }
        stream = AudioStreamWav::from_frames(std::move(stereo), int(vi.rate));
        // Teardown runs in reverse order of set-up: the block uses the DSP state, and that state
        // uses `vi`, which is cleared last.
        vorbis_block_clear(&vb);
        vorbis_dsp_clear(&vd);
    }
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return stream;
}

// The colour conversion can leave the byte range: with neutral chroma, luma 255 gives 278 and luma
// 0 gives -19, stored as 255 and 0.
uint8_t clamp_byte(int v) {
    return uint8_t(std::clamp(v, 0, 255));
}

}  // namespace

std::shared_ptr<VideoStreamTheora> VideoStreamTheora::load_file(const std::string &path,
                                                                std::string *error) {
    std::ifstream in(globalize_path(path), std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + path;
        return nullptr;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return load_bytes(bytes, path, error);
}

std::shared_ptr<VideoStreamTheora> VideoStreamTheora::load_bytes(const std::vector<uint8_t> &bytes,
                                                                 const std::string &name,
                                                                 std::string *error) {
    auto fail = [&](const std::string &why) -> std::shared_ptr<VideoStreamTheora> {
        if (error) *error = name + ": " + why;
        return nullptr;
    };
    std::map<int, std::vector<Packet>> streams;
    std::vector<int> order;
    if (!demux(bytes, streams, order)) return fail("damaged Ogg pages");
    auto film = std::make_shared<VideoStreamTheora>();
    film->_path = name;
    bool found_video = false;
    for (int serial : order) {
        auto &packets = streams[serial];
        if (packets.empty()) continue;
        if (!found_video) {
            th_info ti;
            th_comment tc;
            th_setup_info *setup = nullptr;
            th_info_init(&ti);
            th_comment_init(&tc);
            int headers = 0;
            size_t i = 0;
            for (; i < packets.size(); ++i) {
                // th_decode_headerin returns a positive value for a header, 0 at the first picture
                // packet and a negative value on error, so the loop stops with `headers` equal to
                // the index of the first picture.
                ogg_packet op = as_ogg(packets[i]);
                int r = th_decode_headerin(&ti, &tc, &setup, &op);
                if (r <= 0) break;
                ++headers;
            }
            // The denominator check also protects the division for the frame rate below; 30000
            // over 1001, for example, gives about 29.97.
            bool theora = headers == 3 && setup && ti.fps_denominator > 0 && ti.pic_width > 0;
            if (theora) {
                found_video = true;
                film->_width = int(ti.pic_width);
                film->_height = int(ti.pic_height);
                film->_fps = double(ti.fps_numerator) / ti.fps_denominator;
                film->_header_packets = headers;
                film->_frame_count = 0;
                // Every data packet is one frame (an empty one repeats the last).
                for (size_t k = size_t(headers); k < packets.size(); ++k) ++film->_frame_count;
                // Leaves the map's vector moved from, so the `continue` below must skip the sound
                // attempt for this stream.
                film->_video = std::move(packets);
            }
            // This setup was needed only to recognise the stream. It is allocated even when a
            // later header fails, so it is freed on both outcomes.
            if (setup) th_setup_free(setup);
            th_comment_clear(&tc);
            th_info_clear(&ti);
            if (theora) continue;
        }
        // The first stream that decodes as Vorbis wins. A Theora stream after the chosen one also
        // gets here, and decode_vorbis turns it down with null.
        if (!film->_sound) {
            if (auto sound = decode_vorbis(packets)) {
                sound->set_path(name + "#sound");
                film->_sound = std::move(sound);
            }
        }
    }
    if (!found_video) return fail("no Theora video stream");
    if (film->_frame_count == 0) return fail("no pictures");
    return film;
}

// ---- decoder ----

struct VideoStreamTheora::Decoder::State {
    // Keeps the packets alive for as long as the decoder exists.
    std::shared_ptr<const VideoStreamTheora> film;
    // Stays null when the headers give no usable setup; next() then returns false at once.
    th_dec_ctx *ctx = nullptr;
    th_info info;
    size_t next_packet = 0;
    // Starts at -1 because next() increments before reporting, which makes the first picture
    // number 0.
    int frame = -1;
    Image last;
};

VideoStreamTheora::Decoder::Decoder(std::shared_ptr<const VideoStreamTheora> film)
    : _state(std::make_unique<State>()) {
    auto &s = *_state;
    s.film = std::move(film);
    th_info_init(&s.info);
    th_comment tc;
    th_comment_init(&tc);
    th_setup_info *setup = nullptr;
    for (int i = 0; i < s.film->_header_packets; ++i) {
        ogg_packet op = as_ogg(s.film->_video[size_t(i)]);
        th_decode_headerin(&s.info, &tc, &setup, &op);
    }
    if (setup) {
        s.ctx = th_decode_alloc(&s.info, setup);
        // The context keeps what it needs from the setup, so the setup can go as soon as the
        // context is allocated.
        th_setup_free(setup);
    }
    th_comment_clear(&tc);
    s.next_packet = size_t(s.film->_header_packets);
}

VideoStreamTheora::Decoder::~Decoder() {
    if (_state->ctx) th_decode_free(_state->ctx);
    th_info_clear(&_state->info);
}

bool VideoStreamTheora::Decoder::next(Image &picture, int &frame) {
    auto &s = *_state;
    if (!s.ctx || s.next_packet >= s.film->_video.size()) return false;
    // The position and the frame number both advance before the result is checked. A damaged
    // packet is therefore not tried again and still uses up its number: with three headers, packet
    // 3 is frame 0 and packet 5 is frame 2, whatever happened to packet 4.
    ogg_packet op = as_ogg(s.film->_video[s.next_packet++]);
    ogg_int64_t granule = -1;
    int r = th_decode_packetin(s.ctx, &op, &granule);
    ++s.frame;
    // The packet says that nothing changed, so the last converted picture is handed out again
    // under the new number. If no picture has been converted yet, there is nothing to repeat and
    // the result is false.
    if (r == TH_DUPFRAME) {
        picture = s.last;
        frame = s.frame;
        return !picture.empty();
    }
    if (r != 0) return false;
    // The planes belong to the decoder context and change with later packets, so they are
    // converted in full before returning.
    th_ycbcr_buffer yuv;
    if (th_decode_ycbcr_out(s.ctx, yuv) != 0) return false;
    int w = s.film->_width, h = s.film->_height;
    int px = int(s.info.pic_x), py = int(s.info.pic_y);
    // Chroma planes are subsampled by the pixel format: 4:2:0, 4:2:2 or 4:4:4.
    int xs = s.info.pixel_fmt == TH_PF_444 ? 0 : 1;
    int ys = s.info.pixel_fmt == TH_PF_420 ? 1 : 0;
    Image out(w, h);
    auto &pixels = out.pixels();
    for (int y = 0; y < h; ++y) {
        const uint8_t *yrow = yuv[0].data + (py + y) * yuv[0].stride + px;
        // The picture offset is added before the shift, because chroma is sampled on the coded
        // frame's grid. With an offset of 3 and x = 1, (3 + 1) >> 1 is column 2, while shifting
        // each part alone would give 1.
        const uint8_t *urow = yuv[1].data + ((py + y) >> ys) * yuv[1].stride;
        const uint8_t *vrow = yuv[2].data + ((py + y) >> ys) * yuv[2].stride;
        for (int x = 0; x < w; ++x) {
            // BT.601 with the studio range Theora uses.
            int c = 298 * (int(yrow[x]) - 16);
            int d = int(urow[(px + x) >> xs]) - 128;
            int e = int(vrow[(px + x) >> xs]) - 128;
            uint8_t *p = &pixels[(size_t(y) * size_t(w) + size_t(x)) * 4];
            // The factors are scaled by 256, and adding 128 rounds before the shift. With neutral
            // chroma, luma 235 gives (298 * 219 + 128) >> 8 = 255 and luma 16 gives 0.
            p[0] = clamp_byte((c + 409 * e + 128) >> 8);
            p[1] = clamp_byte((c - 100 * d - 208 * e + 128) >> 8);
            p[2] = clamp_byte((c + 516 * d + 128) >> 8);
            p[3] = 255;
        }
    }
    // Copied before `out` is moved away, since a later duplicate frame needs it.
    s.last = out;
    picture = std::move(out);
    frame = s.frame;
    return true;
}

}  // namespace engine
