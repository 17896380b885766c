// In the guest: one modeset on each of panel-mipi-dbi's DRM devices, one a
// chip select, with a dumb buffer holding the test pattern (pattern.h) at
// the panel's size, through the kernel's mode-setting ioctls alone. When
// SETCRTC returns, the driver has reset that panel, sent its firmware
// file's commands and flushed the frame; tracing stops once every panel
// has had its turn, before closing the devices blanks them again. Prints
// "modeset: card0 spi0.1 240x320 set" for each.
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
#include <string>
#include <vector>

#include "realkernel/pattern.h"

namespace {

bool failed(const std::string &card, const char *what)
{
    std::printf("modeset: %s: %s: %s\n", card.c_str(), what, std::strerror(errno));
    return false;
}

// The SPI device behind a DRM card, "spi0.1".
std::string spi_device(const std::string &card)
{
    char target[256] = {};
    const ssize_t n = readlink(("/sys/class/drm/" + card + "/device").c_str(), target, sizeof target - 1);
    if (n <= 0)
        return "?";
    const std::string path(target, std::size_t(n));
    return path.substr(path.rfind('/') + 1);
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

// The pattern on the card's panel at its mode's size; the card stays open.
bool set_pattern(int card, const std::string &name)
{
    using namespace realkernel;
    drm_mode_card_res resources{};
    if (ioctl(card, DRM_IOCTL_MODE_GETRESOURCES, &resources) != 0)
        return failed(name, "GETRESOURCES");
    std::vector<uint32_t> crtcs(resources.count_crtcs), connectors(resources.count_connectors);
    std::vector<uint32_t> encoders(resources.count_encoders), fbs(resources.count_fbs);
    resources.crtc_id_ptr = reinterpret_cast<uintptr_t>(crtcs.data());
    resources.connector_id_ptr = reinterpret_cast<uintptr_t>(connectors.data());
    resources.encoder_id_ptr = reinterpret_cast<uintptr_t>(encoders.data());
    resources.fb_id_ptr = reinterpret_cast<uintptr_t>(fbs.data());
    if (ioctl(card, DRM_IOCTL_MODE_GETRESOURCES, &resources) != 0 || crtcs.empty() || connectors.empty())
        return failed(name, "GETRESOURCES with its arrays");

    drm_mode_get_connector connector{};
    connector.connector_id = connectors[0];
    if (ioctl(card, DRM_IOCTL_MODE_GETCONNECTOR, &connector) != 0)
        return failed(name, "GETCONNECTOR");
    std::vector<drm_mode_modeinfo> modes(connector.count_modes);
    std::vector<uint32_t> props(connector.count_props), encoder_ids(connector.count_encoders);
    std::vector<uint64_t> values(connector.count_props);
    connector.modes_ptr = reinterpret_cast<uintptr_t>(modes.data());
    connector.props_ptr = reinterpret_cast<uintptr_t>(props.data());
    connector.prop_values_ptr = reinterpret_cast<uintptr_t>(values.data());
    connector.encoders_ptr = reinterpret_cast<uintptr_t>(encoder_ids.data());
    if (ioctl(card, DRM_IOCTL_MODE_GETCONNECTOR, &connector) != 0 || modes.empty())
        return failed(name, "GETCONNECTOR with its modes");

    drm_mode_create_dumb dumb{};
    const int width = modes[0].hdisplay, height = modes[0].vdisplay;
    dumb.width = uint32_t(width);
    dumb.height = uint32_t(height);
    dumb.bpp = 16;
    if (ioctl(card, DRM_IOCTL_MODE_CREATE_DUMB, &dumb) != 0)
        return failed(name, "CREATE_DUMB");
    drm_mode_map_dumb map{};
    map.handle = dumb.handle;
    if (ioctl(card, DRM_IOCTL_MODE_MAP_DUMB, &map) != 0)
        return failed(name, "MAP_DUMB");
    void *pixels = mmap(nullptr, dumb.size, PROT_READ | PROT_WRITE, MAP_SHARED, card, off_t(map.offset));
    if (pixels == MAP_FAILED)
        return failed(name, "mmap");
    // DRM_FORMAT_RGB565 is little-endian whatever the CPU; the driver
    // sends each pixel high byte first.
    for (int y = 0; y < height; ++y) {
        uint8_t *row = static_cast<uint8_t *>(pixels) + std::size_t(y) * dumb.pitch;
        for (int x = 0; x < width; ++x) {
            const uint16_t p = pattern_pixel(x, y);
            row[2 * x] = uint8_t(p & 0xFF);
            row[2 * x + 1] = uint8_t(p >> 8);
        }
    }

    drm_mode_fb_cmd fb{};
    fb.width = uint32_t(width);
    fb.height = uint32_t(height);
    fb.pitch = dumb.pitch;
    fb.bpp = 16;
    fb.depth = 16;
    fb.handle = dumb.handle;
    if (ioctl(card, DRM_IOCTL_MODE_ADDFB, &fb) != 0)
        return failed(name, "ADDFB");
    drm_mode_crtc crtc{};
    crtc.crtc_id = crtcs[0];
    crtc.fb_id = fb.fb_id;
    crtc.set_connectors_ptr = reinterpret_cast<uintptr_t>(&connectors[0]);
    crtc.count_connectors = 1;
    crtc.mode = modes[0];
    crtc.mode_valid = 1;
    if (ioctl(card, DRM_IOCTL_MODE_SETCRTC, &crtc) != 0)
        return failed(name, "SETCRTC");
    std::printf("modeset: %s %s %dx%d set\n", name.c_str(), spi_device(name).c_str(), width, height);
    return true;
}

int main()
{
    std::vector<int> cards;
    bool ok = true;
    for (int n = 0; n < 16; ++n) {
        const std::string name = "card" + std::to_string(n);
        const int card = open(("/dev/dri/" + name).c_str(), O_RDWR | O_CLOEXEC);
        if (card < 0)
            break;
        cards.push_back(card);
        ok = set_pattern(card, name) && ok;
    }
    if (!stop_tracing()) {
        std::printf("modeset: cannot stop tracing: %s\n", std::strerror(errno));
        return 1;
    }
    if (cards.empty())
        std::printf("modeset: no DRM device\n");
    return ok && !cards.empty() ? 0 : 1;
}
