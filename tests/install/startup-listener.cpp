// Prints the first startup-notification message ("remove: ID=…", "new: …") that reaches the X
// display's root window, and exits 0; exits 1 when none came within the given number of seconds
// (a bound that only ends a run whose message never comes). It prints "listening" once it
// listens, so a script can start the program it watches only then.
//   usage: startup-listener <seconds>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <xcb/xcb.h>

namespace {

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    std::free(r);
    return a;
}

} // namespace

int main(int argc, char **argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "startup-listener: no X display\n");
        return 2;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_atom_t begin = atom(c, "_NET_STARTUP_INFO_BEGIN"), more = atom(c, "_NET_STARTUP_INFO");
    xcb_flush(c);
    std::printf("listening\n");
    std::fflush(stdout);

    char message[4096];
    size_t length = 0;
    const time_t end = std::time(nullptr) + seconds;
    while (std::time(nullptr) < end) {
        pollfd p {xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&p, 1, 200);
        xcb_generic_event_t *e;
        while ((e = xcb_poll_for_event(c))) {
            if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const xcb_client_message_event_t *m = reinterpret_cast<const xcb_client_message_event_t *>(e);
                if (m->format == 8 && (m->type == begin || m->type == more)) {
                    if (m->type == begin)
                        length = 0;
                    for (int i = 0; i < 20 && length < sizeof message - 1; ++i) {
                        const char byte = char(m->data.data8[i]);
                        if (byte == '\0') {
                            message[length] = '\0';
                            std::printf("%s\n", message);
                            std::free(e);
                            return 0;
                        }
                        message[length++] = byte;
                    }
                }
            }
            std::free(e);
        }
        if (xcb_connection_has_error(c))
            return 2;
    }
    return 1;
}
