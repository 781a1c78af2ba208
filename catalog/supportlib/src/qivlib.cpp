// Support library sources live beside this file.
