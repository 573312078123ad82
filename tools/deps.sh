# Installs the Debian packages the build needs, skipping what is already there.
# Sourced by ./test and ./run.

ZORVIK_PACKAGES=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config lld
  libgtest-dev libgmock-dev libbenchmark-dev
  libicu-dev libpng-dev zlib1g-dev
  libpixman-1-dev
  libvips-dev
  qt6-base-dev libqt6printsupport6 qt6-translations-l10n poppler-utils
  python3 curl
  libnoise-dev
  libasound2-dev sox
  libjpeg62-turbo-dev libtiff-dev libopenjp2-7-dev libwebp-dev
  imagemagick python3-pil
  libmypaint-dev
  libfreetype-dev libfontconfig-dev fonts-liberation
  xvfb xauth xdotool x11-utils xclip libx11-dev libxtst-dev libxfixes-dev
  libsodium-dev python3-cryptography
)

ensure_packages() {
  local wanted=("${ZORVIK_PACKAGES[@]}" "$@")
  # One query for every package: those dpkg does not know are simply not listed.
  local -A installed=()
  local name want ok state
  while read -r name want ok state; do
    if [ "$want $ok $state" = "install ok installed" ]; then installed[$name]=1; fi
  done < <(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null || true)
  local missing=()
  local p
  for p in "${wanted[@]}"; do
    [ -n "${installed[${p%%:*}]:-}" ] || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    # One installer at a time: several builds may start together on one machine.
    (
      flock 9
      apt-get update -qq
      apt-get install -y -qq --no-install-recommends "${missing[@]}"
    ) 9>/tmp/zorvik-apt.lock
  fi
}
