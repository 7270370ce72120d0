// An ALSA sequencer without a kernel, for Qtractor in the daw tests: its
// session starts only with a MIDI engine, which needs the sequencer, and a
// test machine (a container) has no sound devices at all. Preloaded into
// Qtractor (LD_PRELOAD), it stands in for the sequencer and timer calls
// Qtractor makes: one client, ports that take every event and deliver none,
// no other clients or ports to connect to, and no timers. The MIDI event
// coders stay libasound's own. Plain C calls with opaque records: every
// record is an inert block of the size its sizeof call answers.
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <unistd.h>

extern "C" {

/// The one client: a pipe whose read end is the poll descriptor (nothing is
/// ever written, so no input is ever ready), and the next port number.
struct snd_seq_t {
    // The write end stays open although unused: with it closed, poll would report a hang-up on the
    // read end instead of staying quiet.
    int fds[2];
    int ports;
};
/// What a record of the interface is here: room and nothing more.
struct blob {
    // The sizeof calls and the memset calls below both use this size. They must agree, or clearing
    // a record would run past the caller's block.
    unsigned char bytes[256];
};
// Expands to a whole function, so its uses take no semicolon: SIZEOF(snd_timer_id) defines
// snd_timer_id_sizeof, which answers 256.
#define SIZEOF(name)                                                                                                   \
    size_t name##_sizeof(void)                                                                                         \
    {                                                                                                                  \
        return sizeof(blob);                                                                                           \
    }

// C linkage matters for all these functions: the dynamic linker matches a preloaded symbol by its
// bare name, without checking the parameter types.
int snd_seq_open(snd_seq_t** h, const char* name, int streams, int mode)
{
    (void)name;
    (void)streams;
    (void)mode;
    // Zeroed memory makes the first port number 0.
    auto* s = static_cast<snd_seq_t*>(std::calloc(1, sizeof(snd_seq_t)));
    // The caller's handle is written only once the pipe exists. Errors are negative errno values,
    // as in ALSA itself.
    if (pipe(s->fds)) {
        std::free(s);
        return -errno;
    }
    *h = s;
    return 0;
}
int snd_seq_close(snd_seq_t* s)
{
    close(s->fds[0]);
    close(s->fds[1]);
    std::free(s);
    return 0;
}
// The same id for every handle, however many are opened.
int snd_seq_client_id(snd_seq_t* s)
{
    (void)s;
    return 128;
}
int snd_seq_set_client_name(snd_seq_t* s, const char* n)
{
    (void)s;
    (void)n;
    return 0;
}
int snd_seq_create_simple_port(snd_seq_t* s, const char* n, unsigned int c, unsigned int t)
{
    (void)n;
    (void)c;
    (void)t;
    // Answers the number before the increment: 0, then 1, then 2.
    return s->ports++;
}
// The counter is not taken back: after ports 0 and 1 are made and 0 is deleted, the next port is
// 2, so a number is not reused within a handle.
int snd_seq_delete_simple_port(snd_seq_t* s, int p)
{
    (void)s;
    (void)p;
    return 0;
}
// Always queue 0. No queue state is kept, so freeing it has nothing to undo.
int snd_seq_alloc_queue(snd_seq_t* s)
{
    (void)s;
    return 0;
}
int snd_seq_free_queue(snd_seq_t* s, int q)
{
    (void)s;
    (void)q;
    return 0;
}
// Start, stop and the like are accepted without effect; no clock runs behind the queue.
int snd_seq_control_queue(snd_seq_t* s, int q, int t, int v, void* e)
{
    (void)s;
    (void)q;
    (void)t;
    (void)v;
    (void)e;
    return 0;
}
// Must match the number of entries snd_seq_poll_descriptors fills, since callers size their array
// by it.
int snd_seq_poll_descriptors_count(snd_seq_t* s, short ev)
{
    (void)s;
    (void)ev;
    return 1;
}
int snd_seq_poll_descriptors(snd_seq_t* s, struct pollfd* p, unsigned int space, short ev)
{
    // With no room nothing is written, and the answer 0 says so.
    if (space < 1)
        return 0;
    p[0].fd = s->fds[0];
    // The caller's event mask is passed on. Waiting for input on this descriptor lasts until the
    // timeout, as the pipe stays empty.
    p[0].events = ev;
    p[0].revents = 0;
    return 1;
}
// Says "nothing now" in the way of a non-blocking sequencer, and clears the pointer so that no
// stale event is read through it.
int snd_seq_event_input(snd_seq_t* s, void** ev)
{
    (void)s;
    *ev = nullptr;
    return -EAGAIN;
}
int snd_seq_event_input_pending(snd_seq_t* s, int f)
{
    (void)s;
    (void)f;
    return 0;
}
// The event is dropped at once and reported as a success, so nothing is left for
// snd_seq_drain_output to send.
int snd_seq_event_output(snd_seq_t* s, void* e)
{
    (void)s;
    (void)e;
    return 0;
}
int snd_seq_event_output_direct(snd_seq_t* s, void* e)
{
    (void)s;
    (void)e;
    return 0;
}
// Zero is ALSA's answer for an output buffer that is fully drained.
int snd_seq_drain_output(snd_seq_t* s)
{
    (void)s;
    return 0;
}
int snd_seq_drop_input(snd_seq_t* s)
{
    (void)s;
    return 0;
}
int snd_seq_drop_output(snd_seq_t* s)
{
    (void)s;
    return 0;
}
// Nothing to release, as snd_seq_event_input hands out no event.
int snd_seq_free_event(void* e)
{
    (void)e;
    return 0;
}
int snd_seq_remove_events(snd_seq_t* s, void* r)
{
    (void)s;
    (void)r;
    return 0;
}
// A negative answer on the first step ends the usual query loop before its body runs, so the
// caller finds no clients, not even itself.
int snd_seq_query_next_client(snd_seq_t* s, void* i)
{
    (void)s;
    (void)i;
    return -ENOENT;
}
int snd_seq_query_next_port(snd_seq_t* s, void* i)
{
    (void)s;
    (void)i;
    return -ENOENT;
}
// Fails even after a successful snd_seq_subscribe_port, because subscriptions are not remembered.
int snd_seq_query_port_subscribers(snd_seq_t* s, void* q)
{
    (void)s;
    (void)q;
    return -ENOENT;
}
int snd_seq_get_any_client_info(snd_seq_t* s, int c, void* i)
{
    (void)s;
    (void)c;
    (void)i;
    return -ENOENT;
}
int snd_seq_get_any_port_info(snd_seq_t* s, int c, int p, void* i)
{
    (void)s;
    (void)c;
    (void)p;
    (void)i;
    return -ENOENT;
}
int snd_seq_get_port_info(snd_seq_t* s, int p, void* i)
{
    (void)s;
    (void)p;
    // Unlike the lookups of other clients' ports, this one succeeds for any port number. The
    // record is cleared so that the caller does not go on with uninitialised bytes.
    std::memset(i, 0, sizeof(blob));
    return 0;
}
int snd_seq_set_port_info(snd_seq_t* s, int p, void* i)
{
    (void)s;
    (void)p;
    (void)i;
    return 0;
}
// Accepted but not stored; no event flows as a result.
int snd_seq_subscribe_port(snd_seq_t* s, void* i)
{
    (void)s;
    (void)i;
    return 0;
}
int snd_seq_unsubscribe_port(snd_seq_t* s, void* i)
{
    (void)s;
    (void)i;
    return 0;
}
int snd_seq_get_queue_status(snd_seq_t* s, int q, void* i)
{
    (void)s;
    (void)q;
    std::memset(i, 0, sizeof(blob));
    return 0;
}
int snd_seq_get_queue_tempo(snd_seq_t* s, int q, void* i)
{
    (void)s;
    (void)q;
    // The skew getters below answer constants and do not read this cleared record.
    std::memset(i, 0, sizeof(blob));
    return 0;
}
int snd_seq_set_queue_tempo(snd_seq_t* s, int q, void* i)
{
    (void)s;
    (void)q;
    (void)i;
    return 0;
}
int snd_seq_set_queue_timer(snd_seq_t* s, int q, void* i)
{
    (void)s;
    (void)q;
    (void)i;
    return 0;
}
// Ten size functions in a row. The last shares its line with the start of
// snd_seq_client_info_get_client, so a new one has to go before that definition.
SIZEOF(snd_seq_client_info)
SIZEOF(snd_seq_port_info)
SIZEOF(snd_seq_port_subscribe) SIZEOF(snd_seq_query_subscribe) SIZEOF(snd_seq_queue_status) SIZEOF(snd_seq_queue_tempo)
    SIZEOF(snd_seq_queue_timer) SIZEOF(snd_seq_remove_events) SIZEOF(snd_timer_id)
        SIZEOF(snd_timer_info) int snd_seq_client_info_get_client(const void* i)
{
    (void)i;
    return 0;
}
// Points to a literal, so it is not null, lives as long as the library and must not be freed.
const char* snd_seq_client_info_get_name(void* i)
{
    (void)i;
    return "";
}
void snd_seq_client_info_set_client(void* i, int c)
{
    (void)i;
    (void)c;
}
// No capability bits are set, so a caller that filters ports by readable or writable passes this
// one over.
unsigned int snd_seq_port_info_get_capability(const void* i)
{
    (void)i;
    return 0;
}
const char* snd_seq_port_info_get_name(const void* i)
{
    (void)i;
    return "";
}
int snd_seq_port_info_get_port(const void* i)
{
    (void)i;
    return 0;
}
void snd_seq_port_info_set_client(void* i, int c)
{
    (void)i;
    (void)c;
}
// The record setters here discard their value: after setting port 3, snd_seq_port_info_get_port
// still answers 0.
void snd_seq_port_info_set_port(void* i, int p)
{
    (void)i;
    (void)p;
}
void snd_seq_port_info_set_timestamp_queue(void* i, int q)
{
    (void)i;
    (void)q;
}
void snd_seq_port_info_set_timestamp_real(void* i, int r)
{
    (void)i;
    (void)r;
}
void snd_seq_port_info_set_timestamping(void* i, int e)
{
    (void)i;
    (void)e;
}
void snd_seq_port_subscribe_set_dest(void* i, const void* a)
{
    (void)i;
    (void)a;
}
void snd_seq_port_subscribe_set_sender(void* i, const void* a)
{
    (void)i;
    (void)a;
}
const void* snd_seq_query_subscribe_get_addr(const void* i)
{
    // An ALSA address is two bytes, client and port. Static storage keeps the pointer valid after
    // the return, and all calls share it.
    static unsigned char a[2];
    (void)i;
    return a;
}
int snd_seq_query_subscribe_get_index(const void* i)
{
    (void)i;
    return 0;
}
void snd_seq_query_subscribe_set_index(void* i, int x)
{
    (void)i;
    (void)x;
}
void snd_seq_query_subscribe_set_root(void* i, const void* a)
{
    (void)i;
    (void)a;
}
void snd_seq_query_subscribe_set_type(void* i, int t)
{
    (void)i;
    (void)t;
}
// Time stands still at tick 0, in keeping with a queue that does not run.
unsigned int snd_seq_queue_status_get_tick_time(const void* i)
{
    (void)i;
    return 0;
}
int snd_seq_queue_tempo_get_skew(const void* i)
{
    (void)i;
    // Equal to the base below, so the ratio is 65536 / 65536 = 1 and the tempo is unscaled.
    // snd_seq_queue_tempo_set_skew does not change it.
    return 0x10000;
}
int snd_seq_queue_tempo_get_skew_base(const void* i)
{
    (void)i;
    return 0x10000;
}
void snd_seq_queue_tempo_set_ppq(void* i, int p)
{
    (void)i;
    (void)p;
}
void snd_seq_queue_tempo_set_skew(void* i, unsigned int s)
{
    (void)i;
    (void)s;
}
void snd_seq_queue_tempo_set_tempo(void* i, unsigned int t)
{
    (void)i;
    (void)t;
}
void snd_seq_queue_timer_set_id(void* i, const void* d)
{
    (void)i;
    (void)d;
}
void snd_seq_queue_timer_set_type(void* i, int t)
{
    (void)i;
    (void)t;
}
void snd_seq_remove_events_set_channel(void* r, int c)
{
    (void)r;
    (void)c;
}
void snd_seq_remove_events_set_condition(void* r, unsigned int c)
{
    (void)r;
    (void)c;
}
void snd_seq_remove_events_set_queue(void* r, int q)
{
    (void)r;
    (void)q;
}
void snd_seq_remove_events_set_tag(void* r, int t)
{
    (void)r;
    (void)t;
}
void snd_seq_remove_events_set_time(void* r, const void* t)
{
    (void)r;
    (void)t;
}
// The handle is left unwritten, so the caller has to go by the return value.
int snd_timer_open(void** t, const char* n, int m)
{
    (void)t;
    (void)n;
    (void)m;
    return -ENOENT;
}
int snd_timer_close(void* t)
{
    (void)t;
    return 0;
}
int snd_timer_info(void* t, void* i)
{
    (void)t;
    (void)i;
    return -ENOENT;
}
const char* snd_timer_info_get_name(void* i)
{
    (void)i;
    return "";
}
long snd_timer_info_get_resolution(void* i)
{
    (void)i;
    return 0;
}
int snd_timer_info_is_slave(void* i)
{
    (void)i;
    return 0;
}
// Fails before any listing can start; snd_timer_query_next_device would end the listing at its
// first step as well.
int snd_timer_query_open(void** t, const char* n, int m)
{
    (void)t;
    (void)n;
    (void)m;
    return -ENOENT;
}
int snd_timer_query_close(void* t)
{
    (void)t;
    return 0;
}
int snd_timer_query_next_device(void* t, void* i)
{
    (void)t;
    (void)i;
    return -ENOENT;
}
// All five id getters answer -1, which names no real card or device, since those are numbered from
// 0.
int snd_timer_id_get_card(void* i)
{
    (void)i;
    return -1;
}
int snd_timer_id_get_class(void* i)
{
    (void)i;
    return -1;
}
int snd_timer_id_get_device(void* i)
{
    (void)i;
    return -1;
}
int snd_timer_id_get_sclass(void* i)
{
    (void)i;
    return -1;
}
int snd_timer_id_get_subdevice(void* i)
{
    (void)i;
    return -1;
}
// As with the sequencer records, nothing is stored: after setting card 2, snd_timer_id_get_card
// still answers -1.
void snd_timer_id_set_card(void* i, int v)
{
    (void)i;
    (void)v;
}
void snd_timer_id_set_class(void* i, int v)
{
    (void)i;
    (void)v;
}
void snd_timer_id_set_device(void* i, int v)
{
    (void)i;
    (void)v;
}
void snd_timer_id_set_subdevice(void* i, int v)
{
    (void)i;
    (void)v;
}

} // extern "C"
