# The whole chain of an animation, each step run only when its inputs
# changed: korvel-keys makes the array file from the key file, korvel the
# scene files, the makefile of rules.bat (rules.new) and the frame manifest,
# korvel-status the makefile fragment of each frame's dependencies
# (frames.mk), POV-Ray each frame whose scene, or a file the scene names,
# changed, and ffmpeg the video of the frames in their order, as video.mk
# does. Run it from the folder that holds the inputs:
#
#   make -j"$(nproc)" -f animation.mk
#
# korvel-keys and korvel leave an output that would not change as it is,
# so that make sees only the frames whose scenes changed; each of the two
# steps therefore also touches a stamp file, keys.stamp and korvel.stamp,
# by which make knows that it ran. An output that is not there (the array
# file, a scene file, rules.new, the manifest) runs its step again. Without
# a key file the array file is an input. The fragment is written again
# after each korvel step; after a change of the files that an include file
# names, remove frames.mk. make takes a frame that was cut short for done,
# as it is newer than its scene: korvel-status says which are not (see the
# README, "Rendering only what changed").
#
# NAME: the key file NAME.key, the array file NAME.arr, the data file
# NAME.dat; RULES: the old script of one frame's rule (rules-pov.bat for
# scenes named .pov); KORVEL_FLAGS: korvel's other options; STATUS_FLAGS: korvel-status's
# (--library=DIR); FPS: frames per second; VIDEO: the video; KORVEL,
# KORVEL_KEYS, KORVEL_STATUS, FFMPEG: the programs. `make -f animation.mk
# all` renders the frames alone.
NAME = bounce
KEYS = $(NAME).key
ARRAY = $(NAME).arr
DATA = $(NAME).dat
RULES = rules.bat
KORVEL_FLAGS = --comments=vort
STATUS_FLAGS =
MANIFEST = frames.tsv
FRAGMENT = frames.mk
FPS = 24
VIDEO = video.mp4
KORVEL = korvel
KORVEL_KEYS = korvel-keys
KORVEL_STATUS = korvel-status
FFMPEG = ffmpeg

KEYS_STAMP = keys.stamp
KORVEL_STAMP = korvel.stamp
NEW_RULES = $(basename $(RULES)).new

.DEFAULT_GOAL := $(VIDEO)
# The frames' rules, which add each frame to FRAMES, and their
# dependencies; make makes both first when they are out of date, then
# reads them again.
include $(NEW_RULES) $(FRAGMENT)
# The scene files, as the manifest names them.
SCENES = $(if $(wildcard $(MANIFEST)),$(shell tail -n +2 $(MANIFEST) | cut -f2))

# FORCE when one of the files $(1) is not there, so that the step that
# makes them runs again. Only before make reads its makefiles again: a
# name that make cannot look up as it stands (a blank in it) is not
# taken for missing again and again.
missing = $(if $(MAKE_RESTARTS),,$(if $(filter-out $(wildcard $(1)),$(1)),FORCE))

ifneq ($(wildcard $(KEYS)),)
$(KEYS_STAMP): $(KEYS) $(call missing,$(ARRAY))
	$(KORVEL_KEYS) -o $(ARRAY) $(KEYS)
	touch $@
$(ARRAY): $(KEYS_STAMP) ;
endif

$(KORVEL_STAMP): $(DATA) $(ARRAY) $(RULES) \
  $(call missing,$(MANIFEST) $(NEW_RULES) $(SCENES))
	$(KORVEL) --data=$(DATA) --array=$(ARRAY) --count=all $(KORVEL_FLAGS) \
	  --script=$(RULES) --manifest=$(MANIFEST)
	touch $@
$(NEW_RULES) $(MANIFEST): $(KORVEL_STAMP) ;

$(FRAGMENT): $(KORVEL_STAMP)
	$(KORVEL_STATUS) --make=$@ $(STATUS_FLAGS) $(MANIFEST) >/dev/null
	touch $@

$(VIDEO): $(FRAMES) $(NEW_RULES)
	printf "file '%s'\n" $(FRAMES) >$(VIDEO).txt
	$(FFMPEG) -loglevel error -y -f concat -safe 0 -r $(FPS) -i $(VIDEO).txt \
	  -c:v libx264 -pix_fmt yuv420p $@

.PHONY: FORCE
FORCE:
