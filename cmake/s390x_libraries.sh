#!/usr/bin/env bash
# Unpacks the s390x libraries that the s390x preset links statically
# (libpng, zlib, GoogleTest) into build/s390x-libraries, without installing
# them. Installed as :s390x packages, libpng and zlib would have to be the
# very versions of the host's own, and Debian 12's s390x archive can lag
# the security updates that the host has. Needs the s390x architecture in
# dpkg and its package lists (dpkg --add-architecture s390x; apt-get update).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)/build/s390x-libraries"
packages=(libpng-dev:s390x zlib1g-dev:s390x libgtest-dev:s390x)

rm -rf "$root"
mkdir -p "$root/debs"
# apt's download user may not write here; -o APT::Sandbox::User=root spares
# the warning when run as root.
(cd "$root/debs" && apt-get download -q -o APT::Sandbox::User="$(id -un)" "${packages[@]}")
for deb in "$root"/debs/*.deb; do
  dpkg-deb -x "$deb" "$root"
done
rm -rf "$root/debs"
