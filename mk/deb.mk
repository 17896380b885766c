# The Debian package.
#   make deb    lcd2inch_<version>-1_<arch>.deb in $(DEB_BUILD), with the
#               board the build chose (the stand-in on a PC), checked by
#               lintian: no error, every tag it finds in the log
# ci/check-deb.sh installs it into the fresh root of ci/fresh-root.sh and
# builds and runs the faces' examples against it there.
# The packages the faces' tests, the package and its check need join CI's;
# make test skips what lacks them, naming each.
DEB_BUILD ?= build-deb
# Debian's own flags for a package, hardening included, asked for in the
# recipe: dpkg-buildflags comes with dpkg-dev, which deb-packages installs.
DEB_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
DEB_CXXFLAGS = $$($(DEB_FLAGS) CPPFLAGS) $$($(DEB_FLAGS) CXXFLAGS)
DEB_LDFLAGS = $$($(DEB_FLAGS) LDFLAGS)

CI_PACKAGES += python3-pybind11 python3-dev python3-numpy python3-pil python3-pytest \
               python3-setuptools python3-wheel python3-venv python3-pip mypy \
               lintian dpkg-dev file libx11-dev
CI_STAGES += deb
# What make deb makes sure of first (mk/need-packages.sh), beside what
# make run does: the Python module's, CPack's (it finds the programs to
# hand to dpkg-shlibdeps with file) and lintian.
DEB_PACKAGES := python3-dev python3-pybind11 dpkg-dev file lintian

.PHONY: deb deb-packages
deb-packages:
	@$(NEED_PACKAGES) $$($(PACKAGES) run) $(DEB_PACKAGES)

deb: deb-packages
	cmake -S . -B $(DEB_BUILD) -DCMAKE_INSTALL_PREFIX=/usr -DLCD_DEB=ON \
	  -DLCD_TESTS=OFF -DLCD_BENCH=OFF -DLCD_TOOLS=OFF -DCMAKE_CXX_FLAGS="$(DEB_CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(DEB_LDFLAGS)" -DCMAKE_MODULE_LINKER_FLAGS="$(DEB_LDFLAGS)" \
	  -DCMAKE_SHARED_LINKER_FLAGS="$(DEB_LDFLAGS)" $(CMAKE_FLAGS)
	cmake --build $(DEB_BUILD) -j $(JOBS)
	rm -f $(DEB_BUILD)/lcd2inch_*.deb
	cd $(DEB_BUILD) && cpack -G DEB
	ci/lintian-deb.sh $(DEB_BUILD)/lcd2inch_*.deb
