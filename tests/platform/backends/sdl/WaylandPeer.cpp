// A Wayland compositor for the real window's tests, made with libwayland's own server: it
// listens in XDG_RUNTIME_DIR, prints its socket's name, and offers the globals its command
// line names, taking every request on them and on what they make without doing anything.
//   wayland_peer [compositor] [shm] [seat] [output]
// Its output is a 1920x1080 screen at 60 Hz; its shm offers ARGB8888 and XRGB8888.

#include <wayland-server.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

int TakeRequest(const void*, void* pTarget, uint32_t, const wl_message* pMessage, wl_argument* pArguments);

void Take(wl_resource* pResource) { wl_resource_set_dispatcher(pResource, TakeRequest, nullptr, nullptr, nullptr); }

// Each object a request makes is made, and taken as its maker is; a destructor ends it.
int TakeRequest(const void*, void* pTarget, uint32_t, const wl_message* pMessage, wl_argument* pArguments)
{
    auto* pSelf = static_cast<wl_resource*>(pTarget);
    int nArgument = 0;
    for (const char* p = pMessage->signature; *p; ++p) {
        if ((*p >= '0' && *p <= '9') || *p == '?')
            continue;
        if (*p == 'n' && pMessage->types[nArgument])
            Take(wl_resource_create(wl_resource_get_client(pSelf), pMessage->types[nArgument], wl_resource_get_version(pSelf),
                                    pArguments[nArgument].n));
        ++nArgument;
    }
    if (std::strcmp(pMessage->name, "destroy") == 0 || std::strcmp(pMessage->name, "release") == 0)
        wl_resource_destroy(pSelf);
    return 0;
}

void Bind(wl_client* pClient, void* pData, uint32_t version, uint32_t id)
{
    auto const* pInterface = static_cast<const wl_interface*>(pData);
    wl_resource* pResource = wl_resource_create(pClient, pInterface, static_cast<int>(version), id);
    Take(pResource);
    if (pInterface == &wl_output_interface) {
        wl_output_send_geometry(pResource, 0, 0, 300, 200, WL_OUTPUT_SUBPIXEL_UNKNOWN, "test", "test", WL_OUTPUT_TRANSFORM_NORMAL);
        wl_output_send_mode(pResource, WL_OUTPUT_MODE_CURRENT | WL_OUTPUT_MODE_PREFERRED, 1920, 1080, 60000);
        if (version >= 2) {
            wl_output_send_scale(pResource, 1);
            wl_output_send_done(pResource);
        }
    } else if (pInterface == &wl_shm_interface) {
        wl_shm_send_format(pResource, WL_SHM_FORMAT_ARGB8888);
        wl_shm_send_format(pResource, WL_SHM_FORMAT_XRGB8888);
    }
}

} // namespace

int main(int argc, char** argv)
{
    wl_display* pDisplay = wl_display_create();
    const char* pszName = pDisplay ? wl_display_add_socket_auto(pDisplay) : nullptr;
    if (!pszName)
        return 1;
    for (int i = 1; i < argc; ++i) {
        const wl_interface* pInterface = nullptr;
        for (const wl_interface* p : { &wl_compositor_interface, &wl_shm_interface, &wl_seat_interface, &wl_output_interface })
            if (std::strcmp(argv[i], p->name + 3) == 0)
                pInterface = p;
        if (!pInterface)
            return 2;
        wl_global_create(pDisplay, pInterface, pInterface->version, const_cast<wl_interface*>(pInterface), Bind);
    }
    std::printf("%s\n", pszName);
    std::fflush(stdout);
    wl_display_run(pDisplay);
    return 0;
}
