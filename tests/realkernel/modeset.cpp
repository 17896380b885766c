// In the guest: one modeset on panel-mipi-dbi's DRM device with a dumb
// buffer holding the test pattern (pattern.h), through the kernel's
// mode-setting ioctls alone. When SETCRTC returns, the driver has reset the
// panel, sent the firmware file's commands and flushed the frame; tracing
// stops there, before closing the device blanks the panel again.
// Built for the guest only (its DRM headers come with the cross
// compiler's kernel headers).
#include <drm/drm.h>
#include <drm/drm_mode.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "realkernel/pattern.h"

namespace {

int failed(const char *what)
{
    std::printf("modeset: %s: %s\n", what, std::strerror(errno));
    return 1;
}

bool stop_tracing()
{
    const int fd = open("/sys/kernel/tracing/tracing_on", O_WRONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && write(fd, "0", 1) == 1;
    if (fd >= 0)
        close(fd);
    return ok;
}

}  // namespace

int main()
{
    using namespace realkernel;
    const int card = open("/dev/dri/card0", O_RDWR | O_CLOEXEC);
    if (card < 0)
        return failed("open /dev/dri/card0");
    drm_mode_card_res resources{};
    if (ioctl(card, DRM_IOCTL_MODE_GETRESOURCES, &resources) != 0)
        return failed("GETRESOURCES");
    std::vector<uint32_t> crtcs(resources.count_crtcs), connectors(resources.count_connectors);
    std::vector<uint32_t> encoders(resources.count_encoders), fbs(resources.count_fbs);
    resources.crtc_id_ptr = reinterpret_cast<uintptr_t>(crtcs.data());
    resources.connector_id_ptr = reinterpret_cast<uintptr_t>(connectors.data());
    resources.encoder_id_ptr = reinterpret_cast<uintptr_t>(encoders.data());
    resources.fb_id_ptr = reinterpret_cast<uintptr_t>(fbs.data());
    if (ioctl(card, DRM_IOCTL_MODE_GETRESOURCES, &resources) != 0 || crtcs.empty() || connectors.empty())
        return failed("GETRESOURCES with its arrays");

    drm_mode_get_connector connector{};
    connector.connector_id = connectors[0];
    if (ioctl(card, DRM_IOCTL_MODE_GETCONNECTOR, &connector) != 0)
        return failed("GETCONNECTOR");
    std::vector<drm_mode_modeinfo> modes(connector.count_modes);
    std::vector<uint32_t> props(connector.count_props), encoder_ids(connector.count_encoders);
    std::vector<uint64_t> values(connector.count_props);
    connector.modes_ptr = reinterpret_cast<uintptr_t>(modes.data());
    connector.props_ptr = reinterpret_cast<uintptr_t>(props.data());
    connector.prop_values_ptr = reinterpret_cast<uintptr_t>(values.data());
    connector.encoders_ptr = reinterpret_cast<uintptr_t>(encoder_ids.data());
    if (ioctl(card, DRM_IOCTL_MODE_GETCONNECTOR, &connector) != 0 || modes.empty())
        return failed("GETCONNECTOR with its modes");

    drm_mode_create_dumb dumb{};
    dumb.width = PATTERN_WIDTH;
    dumb.height = PATTERN_HEIGHT;
    dumb.bpp = 16;
    if (ioctl(card, DRM_IOCTL_MODE_CREATE_DUMB, &dumb) != 0)
        return failed("CREATE_DUMB");
    drm_mode_map_dumb map{};
    map.handle = dumb.handle;
    if (ioctl(card, DRM_IOCTL_MODE_MAP_DUMB, &map) != 0)
        return failed("MAP_DUMB");
    void *pixels = mmap(nullptr, dumb.size, PROT_READ | PROT_WRITE, MAP_SHARED, card, off_t(map.offset));
    if (pixels == MAP_FAILED)
        return failed("mmap");
    // DRM_FORMAT_RGB565 is little-endian whatever the CPU; the driver
    // sends each pixel high byte first.
    for (int y = 0; y < PATTERN_HEIGHT; ++y) {
        uint8_t *row = static_cast<uint8_t *>(pixels) + std::size_t(y) * dumb.pitch;
        for (int x = 0; x < PATTERN_WIDTH; ++x) {
            const uint16_t p = pattern_pixel(x, y);
            row[2 * x] = uint8_t(p & 0xFF);
            row[2 * x + 1] = uint8_t(p >> 8);
        }
    }

    drm_mode_fb_cmd fb{};
    fb.width = PATTERN_WIDTH;
    fb.height = PATTERN_HEIGHT;
    fb.pitch = dumb.pitch;
    fb.bpp = 16;
    fb.depth = 16;
    fb.handle = dumb.handle;
    if (ioctl(card, DRM_IOCTL_MODE_ADDFB, &fb) != 0)
        return failed("ADDFB");
    drm_mode_crtc crtc{};
    crtc.crtc_id = crtcs[0];
    crtc.fb_id = fb.fb_id;
    crtc.set_connectors_ptr = reinterpret_cast<uintptr_t>(&connectors[0]);
    crtc.count_connectors = 1;
    crtc.mode = modes[0];
    crtc.mode_valid = 1;
    if (ioctl(card, DRM_IOCTL_MODE_SETCRTC, &crtc) != 0)
        return failed("SETCRTC");
    if (!stop_tracing())
        return failed("tracing_on");
    std::printf("modeset: %ux%u set\n", modes[0].hdisplay, modes[0].vdisplay);
    return 0;
}
