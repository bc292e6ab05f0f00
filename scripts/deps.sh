#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
set -euo pipefail

packages=(
    # toolchain
    g++ cmake ninja-build ccache pkg-config
    # the catalogue's extraction step (tools/update_catalogue.py)
    python3
    # Qt 5.15
    qtbase5-dev qttools5-dev qttools5-dev-tools libqt5sql5-sqlite
    # crypto of the home network's stream
    libssl-dev
    # archive database and benchmarks
    libsqlite3-dev libbenchmark-dev
    # network stand-in: UPnP port mapping
    libminiupnpc-dev
    # audio stand-in: Qt Multimedia and its sound back ends
    qtmultimedia5-dev libqt5multimedia5-plugins
    # full-screen detection: Xlib declarations (the library is opened at run time)
    libx11-dev
    # idle time of the session: screen-saver extension (libXss, also opened at run time)
    libxss-dev libxss1
    # chat view: QtWebKit 5.212
    libqt5webkit5-dev
    # tests of what only a real window system answers, and the look at its windows
    xvfb x11-utils
    # a window manager that frames the windows of the tests that keep them on the screen
    openbox
    # extension packages: zip archives
    libquazip1-qt5-dev
    # Qt's own Polish catalogue (qtbase), built into the program
    qttranslations5-l10n
    # time zones the tests switch to
    tzdata
    # updater: package signatures (libcrypto) and package archives (minizip)
    libminizip-dev
    # a real font for the text measurements of painting tests
    fonts-dejavu-core
    # spell checker: Hunspell and its Polish dictionary
    libhunspell-dev hunspell-pl
    # video codec: Theora over Ogg packets
    libtheora-dev libogg-dev
    # cameras: the kernel's Video4Linux2 declarations (plain ioctls, no libv4l2)
    linux-libc-dev
    # voice calls: the Speex and GSM 06.10 codecs
    libspeex-dev libgsm1-dev
    # CRC-32 and compressed contact lists
    zlib1g-dev
    # fuzz targets: clang with libFuzzer and its sanitizers
    clang-14 libclang-rt-14-dev
    # make lint: Qt's own static analyser, and jq to cut its compile commands
    clazy jq
    # softphone: the SIP stack, and the registrar and far phone its tests run on loopback
    liblinphone-dev kamailio baresip-core
    # XMPP: the server its tests run on loopback
    prosody prosody-modules
    # suspend and resume: the private message bus its tests run logind's signals on
    dbus-daemon
    # P2P across NATs: masquerading routers in network namespaces (iproute2's ip and nsenter
    # come with the base system)
    nftables
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

# Tests start their own registrar and XMPP server on free loopback ports; the system-wide
# ones that the packages may have started stay off.
for p in "${missing[@]}"; do
    if { [ "$p" = kamailio ] || [ "$p" = prosody ]; } && command -v systemctl >/dev/null 2>&1; then
        $sudo systemctl disable --now "$p" >/dev/null 2>&1 || true
    fi
done
